// The trailer of "Armlet.raw" (raw_trailer.h): writing and checking its
// length and CRC-32. Host code: plain bytes, no platform; of the armlet only
// its header-only CRC-32.
#include "formats/raw_trailer.h"

#include <algorithm>

#include "runtime/bytes.h"

namespace formats {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i, v >>= 8) out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

// The tree's one CRC-32 (runtime/bytes.h), over a length of any size.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t previous) {
  uint32_t crc = previous;
  for (size_t done = 0; done < n;) {
    const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(n - done, 0x40000000u));
    crc = tessalo::Crc32(data + done, piece, crc);
    done += piece;
  }
  return crc;
}

std::string MachineName(uint32_t machine) {
  switch (machine) {
    case kMachineX86_64: return "x86-64";
    case kMachineArm: return "32-bit ARM";
    case kMachineAArch64: return "64-bit ARM";
    default: return "processor " + std::to_string(machine);
  }
}

std::vector<uint8_t> WithRawTrailer(const std::vector<uint8_t>& code, uint32_t machine) {
  std::vector<uint8_t> file = code;
  std::vector<uint8_t> processor;
  PutU32(processor, machine);
  PutU32(file, static_cast<uint32_t>(code.size()));
  PutU32(file, Crc32(processor.data(), 4, Crc32(code.data(), code.size())));
  file.insert(file.end(), processor.begin(), processor.end());
  file.insert(file.end(), kRawTrailerMagic, kRawTrailerMagic + 4);
  return file;
}

RawTrailerCheck CheckRawTrailer(const uint8_t* file, size_t n, uint32_t& codeLength,
                                uint32_t& machine) {
  codeLength = 0;
  machine = 0;
  if (n < kRawTrailerBytes) return RawTrailerCheck::kNoTrailer;
  const uint8_t* trailer = file + n - kRawTrailerBytes;
  for (int i = 0; i < 4; ++i) {
    if (trailer[12 + i] != kRawTrailerMagic[i]) return RawTrailerCheck::kNoTrailer;
  }
  const uint32_t length = ReadU32(trailer);
  if (length == 0 || length % 4 != 0 || length != n - kRawTrailerBytes) return RawTrailerCheck::kWrongLength;
  if (Crc32(trailer + 8, 4, Crc32(file, length)) != ReadU32(trailer + 4)) {
    return RawTrailerCheck::kWrongChecksum;
  }
  codeLength = length;
  machine = ReadU32(trailer + 8);
  return RawTrailerCheck::kWhole;
}

const char* RawTrailerCheckText(RawTrailerCheck check) {
  switch (check) {
    case RawTrailerCheck::kWhole: return "whole";
    case RawTrailerCheck::kNoTrailer: return "it does not end in the image trailer (truncated, or not an image)";
    case RawTrailerCheck::kWrongLength: return "its trailer gives another code length than the file has";
    case RawTrailerCheck::kWrongChecksum: return "its code and processor do not have the checksum its trailer gives";
  }
  return "?";
}

}  // namespace formats
