#include "tools/armletimage/flat_image.h"

#include <algorithm>
#include <cstring>

namespace armletimage {

namespace {

// ELF constants used here (64-bit, little-endian files only).
constexpr uint16_t kTypeShared = 3;  // ET_DYN: a position-independent program
constexpr uint16_t kMachineX86_64 = 62, kMachineAArch64 = 183;
constexpr uint32_t kSegmentLoad = 1, kSegmentDynamic = 2, kSegmentInterpreter = 3;
constexpr uint32_t kSectionSymbols = 2, kSectionRela = 4, kSectionRel = 9;
constexpr uint32_t kSectionInitArray = 14, kSectionFiniArray = 15, kSectionPreinitArray = 16;
constexpr uint64_t kSectionAlloc = 2;
constexpr int64_t kDynamicNeeded = 1;
constexpr uint64_t kLargestImage = 64u << 20;

// A bounds-checked little-endian reader over the file.
struct Reader {
  const std::vector<uint8_t>& data;
  bool ok = true;

  uint64_t Read(uint64_t at, int width) {
    if (at > data.size() || data.size() - at < static_cast<uint64_t>(width)) {
      ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | data[at + i];
    return value;
  }
  uint16_t U16(uint64_t at) { return static_cast<uint16_t>(Read(at, 2)); }
  uint32_t U32(uint64_t at) { return static_cast<uint32_t>(Read(at, 4)); }
  uint64_t U64(uint64_t at) { return Read(at, 8); }
};

struct Segment {
  uint64_t offset, address, fileSize, memorySize;
};

struct Section {
  uint32_t name, type;
  uint64_t flags, address, offset, size, link, alignment, entrySize;
};

std::string Hex(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + s;
}

}  // namespace

bool MakeFlatImage(const std::vector<uint8_t>& elf, FlatImage& image, std::string& error) {
  image = FlatImage{};
  Reader in{elf};
  if (elf.size() < 64 || std::memcmp(elf.data(), "\x7f" "ELF", 4) != 0) {
    error = "not an ELF file";
    return false;
  }
  if (elf[4] != 2 || elf[5] != 1) {
    error = "not a 64-bit little-endian ELF file";
    return false;
  }
  const uint16_t type = in.U16(16), machine = in.U16(18);
  uint32_t relativeType = 0;
  if (machine == kMachineX86_64) relativeType = 8;         // R_X86_64_RELATIVE
  else if (machine == kMachineAArch64) relativeType = 1027; // R_AARCH64_RELATIVE
  else {
    error = "unsupported machine " + std::to_string(machine);
    return false;
  }
  if (type != kTypeShared) {
    error = "not linked position-independent (ELF type " + std::to_string(type) + ")";
    return false;
  }
  if (in.U64(24) != 0) {
    error = "the entry is at " + Hex(in.U64(24)) + ", not at the first byte";
    return false;
  }
  const uint64_t phoff = in.U64(32), shoff = in.U64(40);
  const uint16_t phentsize = in.U16(54), phnum = in.U16(56);
  const uint16_t shentsize = in.U16(58), shnum = in.U16(60);

  // Segments: what is loaded, and nothing that needs a loader.
  std::vector<Segment> loads;
  uint64_t dynamicAt = 0, dynamicSize = 0;
  for (uint16_t i = 0; i < phnum; ++i) {
    const uint64_t p = phoff + uint64_t{i} * phentsize;
    const uint32_t kind = in.U32(p);
    if (kind == kSegmentInterpreter) {
      error = "the file asks for a program interpreter";
      return false;
    }
    if (kind == kSegmentDynamic) {
      dynamicAt = in.U64(p + 8);
      dynamicSize = in.U64(p + 32);
    }
    if (kind == kSegmentLoad) {
      loads.push_back({in.U64(p + 8), in.U64(p + 16), in.U64(p + 32), in.U64(p + 40)});
    }
  }
  if (!in.ok) {
    error = "truncated program headers";
    return false;
  }
  if (loads.empty()) {
    error = "nothing to load";
    return false;
  }
  uint64_t lowest = UINT64_MAX, end = 0;
  for (const Segment& s : loads) {
    if (s.fileSize > s.memorySize || s.offset > elf.size() || elf.size() - s.offset < s.fileSize ||
        s.address > kLargestImage || s.memorySize > kLargestImage) {
      error = "a loaded segment lies outside the file or is too large";
      return false;
    }
    lowest = std::min(lowest, s.address);
    end = std::max(end, s.address + s.memorySize);
  }
  if (lowest != 0) {
    error = "the image is not linked at address 0";
    return false;
  }

  // Sections: the relocation tables and the symbols that bracket them.
  std::vector<Section> sections;
  for (uint16_t i = 0; i < shnum; ++i) {
    const uint64_t s = shoff + uint64_t{i} * shentsize;
    sections.push_back({in.U32(s), in.U32(s + 4), in.U64(s + 8), in.U64(s + 16), in.U64(s + 24),
                        in.U64(s + 32), in.U32(s + 40), in.U64(s + 48), in.U64(s + 56)});
  }
  if (!in.ok) {
    error = "truncated section headers";
    return false;
  }
  uint64_t relaLow = UINT64_MAX, relaHigh = 0;
  for (const Section& s : sections) {
    if (s.type == kSectionInitArray || s.type == kSectionFiniArray || s.type == kSectionPreinitArray) {
      error = "the image has start-up or exit routines, which nobody would run";
      return false;
    }
    if (!(s.flags & kSectionAlloc)) continue;
    if (s.alignment > kImageAlignment) {
      error = "data aligned to " + std::to_string(s.alignment) +
              " bytes; the host starts the image only on a " + std::to_string(kImageAlignment) +
              "-byte boundary";
      return false;
    }
    if (s.type == kSectionRel) {
      error = "relocations without addends are not supported";
      return false;
    }
    if (s.type != kSectionRela || s.size == 0) continue;
    if (s.entrySize != 24 || s.size % 24 != 0) {
      error = "malformed relocation table";
      return false;
    }
    for (uint64_t at = s.offset; at < s.offset + s.size; at += 24) {
      const uint64_t where = in.U64(at), info = in.U64(at + 8);
      if (static_cast<uint32_t>(info) != relativeType || (info >> 32) != 0) {
        error = "relocation of type " + std::to_string(static_cast<uint32_t>(info)) + " at " +
                Hex(where) + ": only image-relative relocations can be applied by the image";
        return false;
      }
      if (where % 4 != 0 || where + 8 > end) {
        error = "relocation outside the image at " + Hex(where);
        return false;
      }
      ++image.relativeRelocations;
    }
    relaLow = std::min(relaLow, s.address);
    relaHigh = std::max(relaHigh, s.address + s.size);
  }
  if (!in.ok) {
    error = "truncated relocation table";
    return false;
  }

  // The entry applies the table between __armlet_rela_start and
  // __armlet_rela_end: it must hold every relocation there is.
  bool haveStart = false, haveEnd = false;
  uint64_t start = 0, stop = 0;
  for (const Section& s : sections) {
    if (s.type != kSectionSymbols || s.link >= sections.size()) continue;
    const Section& names = sections[s.link];
    for (uint64_t at = s.offset; at + 24 <= s.offset + s.size; at += 24) {
      const uint64_t nameAt = names.offset + in.U32(at);
      std::string name;
      for (uint64_t k = nameAt; k < elf.size() && elf[k] != 0 && name.size() < 64; ++k)
        name.push_back(static_cast<char>(elf[k]));
      if (name == "__armlet_rela_start") haveStart = true, start = in.U64(at + 8);
      if (name == "__armlet_rela_end") haveEnd = true, stop = in.U64(at + 8);
    }
  }
  if (!haveStart || !haveEnd) {
    error = "the relocation table's bounds __armlet_rela_start/__armlet_rela_end are missing";
    return false;
  }
  const bool noRelocations = image.relativeRelocations == 0;
  if (noRelocations ? start != stop : (start != relaLow || stop != relaHigh)) {
    error = "the relocation table's bounds do not cover every relocation";
    return false;
  }

  // Dynamic section: nothing may be imported.
  for (uint64_t at = dynamicAt; dynamicSize != 0 && at + 16 <= dynamicAt + dynamicSize; at += 16) {
    uint64_t fileAt = UINT64_MAX;
    for (const Segment& s : loads)
      if (at >= s.address && at + 16 <= s.address + s.fileSize) fileAt = s.offset + (at - s.address);
    if (fileAt == UINT64_MAX) break;
    const int64_t tag = static_cast<int64_t>(in.U64(fileAt));
    if (tag == 0) break;
    if (tag == kDynamicNeeded) {
      error = "the image names a library it needs";
      return false;
    }
  }

  // The bytes: every loaded segment at its address, zeros in between and in
  // the zero-filled data, then up to the next multiple of 4.
  const uint64_t length = (end + 3) & ~uint64_t{3};
  image.bytes.assign(length, 0);
  for (const Segment& s : loads) {
    std::copy(elf.begin() + s.offset, elf.begin() + s.offset + s.fileSize,
              image.bytes.begin() + s.address);
    image.fileBytes = std::max(image.fileBytes, s.address + s.fileSize);
  }
  return true;
}

}  // namespace armletimage
