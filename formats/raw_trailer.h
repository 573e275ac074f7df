// The trailer of "Armlet.raw": 16 bytes after the image's code that say how
// long the code is, what its CRC-32 is and which processor it is for, so
// that armlethost runs only an image that arrived whole and was made for
// the processor it runs on. armletimage writes it; armlethost checks it
// before anything of the image runs.
//
//   file offset   width  content
//   0             L      the code, entered at its first byte (L a multiple of 4, not 0)
//   L             u32    L
//   L + 4         u32    CRC-32 (IEEE 802.3, reflected, as zlib computes it) of the L code
//                        bytes followed by the 4 bytes at L + 8
//   L + 8         u32    the processor the code is for: its ELF machine number
//                        (62 x86-64, 40 32-bit ARM, 183 64-bit ARM)
//   L + 12        4      "TRW2"
//
// Little-endian. A file is a whole image only when it ends in the magic, its
// length is L + 16 and the CRC-32 of the code and processor is the one
// stored. (Images of the
// earlier 12-byte trailer, magic "TRAW", recorded no processor; they are
// refused as having no trailer and are made again by the build.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

constexpr uint32_t kRawTrailerBytes = 16;
constexpr uint8_t kRawTrailerMagic[4] = {'T', 'R', 'W', '2'};

constexpr uint32_t kMachineArm = 40, kMachineX86_64 = 62, kMachineAArch64 = 183;

// The processor this program runs on, as an ELF machine number (0 when it
// is none of the three).
#if defined(__x86_64__)
constexpr uint32_t kHostMachine = kMachineX86_64;
#elif defined(__aarch64__)
constexpr uint32_t kHostMachine = kMachineAArch64;
#elif defined(__arm__)
constexpr uint32_t kHostMachine = kMachineArm;
#else
constexpr uint32_t kHostMachine = 0;
#endif

// The processor's name for the messages: "x86-64", "32-bit ARM", "64-bit
// ARM", or "processor N" for another ELF machine number.
std::string MachineName(uint32_t machine);

// CRC-32 of n bytes; continued from `previous` over bytes that follow
// others (Crc32(b, m, Crc32(a, n)) is the CRC-32 of a then b).
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t previous = 0);

// The code followed by its trailer: the bytes of "Armlet.raw".
std::vector<uint8_t> WithRawTrailer(const std::vector<uint8_t>& code,
                                    uint32_t machine = kHostMachine);

enum class RawTrailerCheck {
  kWhole,          // the trailer matches the code
  kNoTrailer,      // too short for one, or no magic at the end
  kWrongLength,    // the stored length is not the file's less the trailer, or no code
  kWrongChecksum,  // the code's CRC-32 is not the stored one
};

// Checks the n bytes of a whole file; on kWhole `codeLength` is L and
// `machine` the processor the trailer records.
RawTrailerCheck CheckRawTrailer(const uint8_t* file, size_t n, uint32_t& codeLength,
                                uint32_t& machine);

// A short explanation of a failed check, for the diagnostic line.
const char* RawTrailerCheckText(RawTrailerCheck check);

}  // namespace formats
