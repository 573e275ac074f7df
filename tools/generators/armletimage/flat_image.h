// Turning the linked armlet (a position-independent ELF file linked at
// address 0) into "Armlet.raw": the bytes of its loaded segments laid out
// from address 0, zero-filled data included, padded to a multiple of 4.
//
// The image must run wherever the host puts it without any help: the only
// relocations allowed are the "add the image start" kind that the image's
// entry applies itself (R_X86_64_RELATIVE, R_AARCH64_RELATIVE with addends;
// R_ARM_RELATIVE without, on 32-bit ARM), there is no interpreter and
// nothing to import, and the entry lies at the first byte (in ARM state on
// 32-bit ARM).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace armletimage {

// The boundary the host starts the image on: no data in the image may need
// a stronger alignment.
constexpr uint64_t kImageAlignment = 64;

struct FlatImage {
  std::vector<uint8_t> bytes;     // the whole image, length a multiple of 4
  uint64_t fileBytes = 0;         // bytes that come from the file (the rest is zero fill)
  uint32_t relativeRelocations = 0;
  uint32_t machine = 0;           // the processor the code is for (ELF machine number)
};

// Builds the image from the bytes of an ELF file. On failure returns false
// and says why in `error`.
bool MakeFlatImage(const std::vector<uint8_t>& elf, FlatImage& image, std::string& error);

}  // namespace armletimage
