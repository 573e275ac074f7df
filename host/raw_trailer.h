// The trailer of "Armlet.raw": 12 bytes after the image's code that say how
// long the code is and what its CRC-32 is, so that armlethost runs only an
// image that arrived whole. armletimage writes it; armlethost checks it
// before anything of the image runs.
//
//   file offset   width  content
//   0             L      the code, entered at its first byte (L a multiple of 4, not 0)
//   L             u32    L
//   L + 4         u32    CRC-32 (IEEE 802.3, reflected, as zlib computes it) of the L code bytes
//   L + 8         4      "TRAW"
//
// Little-endian. A file is a whole image only when it ends in the magic, its
// length is L + 12 and the code's CRC-32 is the one stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

constexpr uint32_t kRawTrailerBytes = 12;
constexpr uint8_t kRawTrailerMagic[4] = {'T', 'R', 'A', 'W'};

// CRC-32 of n bytes.
uint32_t Crc32(const uint8_t* data, size_t n);

// The code followed by its trailer: the bytes of "Armlet.raw".
std::vector<uint8_t> WithRawTrailer(const std::vector<uint8_t>& code);

enum class RawTrailerCheck {
  kWhole,          // the trailer matches the code
  kNoTrailer,      // too short for one, or no magic at the end
  kWrongLength,    // the stored length is not the file's less the trailer, or no code
  kWrongChecksum,  // the code's CRC-32 is not the stored one
};

// Checks the n bytes of a whole file; on kWhole `codeLength` is L.
RawTrailerCheck CheckRawTrailer(const uint8_t* file, size_t n, uint32_t& codeLength);

// A short explanation of a failed check, for the diagnostic line.
const char* RawTrailerCheckText(RawTrailerCheck check);

}  // namespace host
