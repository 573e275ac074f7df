// The linked armlet turned into "Armlet.raw" (flat_image.h). Host tool: reads
// the ELF file's bytes through a bounds-checked reader; no system calls.
#include "tools/generators/armletimage/flat_image.h"

#include <algorithm>
#include <cstring>

namespace armletimage {

namespace {

// ELF constants used here (little-endian files only; 64-bit for x86-64 and
// AArch64, 32-bit for ARM).
constexpr uint16_t kTypeShared = 3;  // ET_DYN: a position-independent program
constexpr uint16_t kMachineArm = 40, kMachineX86_64 = 62, kMachineAArch64 = 183;
constexpr uint32_t kSegmentLoad = 1, kSegmentDynamic = 2, kSegmentInterpreter = 3;
constexpr uint32_t kSectionSymbols = 2, kSectionRela = 4, kSectionRel = 9;
constexpr uint32_t kSectionInitArray = 14, kSectionFiniArray = 15, kSectionPreinitArray = 16;
constexpr uint64_t kSectionAlloc = 2;
constexpr int64_t kDynamicNeeded = 1;
constexpr uint64_t kLargestImage = 64u << 20;

// Where the fields of the headers lie in a file of one class.
struct Layout {
  int word;                                         // 4 or 8: an address or size
  uint64_t entry, phoff, shoff, phentsize, phnum, shentsize, shnum;
  uint64_t pOffset, pAddress, pFileSize, pMemorySize;  // in a program header
  uint64_t sFlags, sAddress, sOffset, sSize, sLink, sAlignment, sEntrySize;  // section header
  uint64_t symbolSize, symbolValue;                 // a symbol table entry
};
constexpr Layout kElf64 = {8, 24, 32, 40, 54, 56, 58, 60, 8, 16, 32, 40, 8, 16, 24, 32, 40, 48, 56, 24, 8};
constexpr Layout kElf32 = {4, 24, 28, 32, 42, 44, 46, 48, 4, 8, 16, 20, 8, 12, 16, 20, 24, 32, 36, 16, 4};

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
  uint64_t Word(uint64_t at, const Layout& l) { return Read(at, l.word); }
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

// One linked file read section by section into a flat image; each step
// returns false with the reason in error.
struct ElfReader {
  ElfReader(const std::vector<uint8_t>& file, FlatImage& out) : elf(file), image(out) {}

  const std::vector<uint8_t>& elf;
  FlatImage& image;
  Reader in{elf};
  bool wide = false;
  const Layout* layout = nullptr;
  uint32_t relativeType = 0;  // the one relocation kind the entry applies
  uint32_t tableType = kSectionRela;
  uint64_t phoff = 0, shoff = 0;
  uint16_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
  std::vector<Segment> loads;
  uint64_t dynamicAt = 0, dynamicSize = 0;
  uint64_t end = 0;  // the end of the loaded image
  std::vector<Section> sections;
  uint64_t relaLow = UINT64_MAX, relaHigh = 0;

  uint64_t Word(uint64_t at) { return in.Word(at, *layout); }

  // Do `count` items of `size` bytes from `offset` lie inside the file?
  // Every size the file gives is checked so before anything walks it.
  bool InFile(uint64_t offset, uint64_t count, uint64_t size) const {
    if (offset > elf.size()) return false;
    const uint64_t room = elf.size() - offset;
    return size == 0 || count <= room / size;
  }

  std::string SectionText(size_t index, const Section& s) const {
    return "section " + std::to_string(index) + " (type " + std::to_string(s.type) + ", " +
           std::to_string(s.size) + " bytes at " + Hex(s.offset) + ")";
  }

  // The file header: class, byte order, machine, type and entry.
  bool ReadHeader(std::string& error) {
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7f" "ELF", 4) != 0) {
      error = "not an ELF file";
      return false;
    }
    if ((elf[4] != 1 && elf[4] != 2) || elf[5] != 1) {
      error = "not a little-endian ELF file of 32 or 64 bits";
      return false;
    }
    wide = elf[4] == 2;
    layout = wide ? &kElf64 : &kElf32;
    const Layout& l = *layout;
    const uint16_t type = in.U16(16), machine = in.U16(18);
    // The one relocation kind the entry applies, and the table form: with
    // addends (RELA) on the 64-bit processors, without them (REL) on ARM.
    if (wide && machine == kMachineX86_64) relativeType = 8;           // R_X86_64_RELATIVE
    else if (wide && machine == kMachineAArch64) relativeType = 1027;  // R_AARCH64_RELATIVE
    else if (!wide && machine == kMachineArm) relativeType = 23, tableType = kSectionRel;  // R_ARM_RELATIVE
    else {
      error = "unsupported machine " + std::to_string(machine) + " in a " + (wide ? "64" : "32") +
              "-bit file";
      return false;
    }
    image.machine = machine;
    if (type != kTypeShared) {
      error = "not linked position-independent (ELF type " + std::to_string(type) + ")";
      return false;
    }
    // (On ARM an entry in Thumb state would be at address 1.)
    if (Word(l.entry) != 0) {
      error = "the entry is at " + Hex(Word(l.entry)) + ", not at the first byte";
      return false;
    }
    phoff = Word(l.phoff), shoff = Word(l.shoff);
    phentsize = in.U16(l.phentsize), phnum = in.U16(l.phnum);
    shentsize = in.U16(l.shentsize), shnum = in.U16(l.shnum);
    // The header tables, each entry long enough for the fields read, inside
    // the file.
    const uint64_t programEntry = l.pMemorySize + l.word, sectionEntry = l.sEntrySize + l.word;
    if ((phnum != 0 && phentsize < programEntry) || !InFile(phoff, phnum, phentsize)) {
      error = "truncated program headers: " + std::to_string(phnum) + " of " +
              std::to_string(phentsize) + " bytes at " + Hex(phoff) + " do not fit in the file";
      return false;
    }
    if ((shnum != 0 && shentsize < sectionEntry) || !InFile(shoff, shnum, shentsize)) {
      error = "truncated section headers: " + std::to_string(shnum) + " of " +
              std::to_string(shentsize) + " bytes at " + Hex(shoff) + " do not fit in the file";
      return false;
    }
    return true;
  }

  // Segments: what is loaded, and nothing that needs a loader.
  bool ReadSegments(std::string& error) {
    const Layout& l = *layout;
    for (uint16_t i = 0; i < phnum; ++i) {
      const uint64_t p = phoff + uint64_t{i} * phentsize;
      const uint32_t kind = in.U32(p);
      if (kind == kSegmentInterpreter) {
        error = "the file asks for a program interpreter";
        return false;
      }
      if (kind == kSegmentDynamic) {
        dynamicAt = Word(p + l.pAddress);
        dynamicSize = Word(p + l.pFileSize);
      }
      if (kind == kSegmentLoad) {
        loads.push_back({Word(p + l.pOffset), Word(p + l.pAddress), Word(p + l.pFileSize),
                         Word(p + l.pMemorySize)});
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
    uint64_t lowest = UINT64_MAX;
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
    return true;
  }

  // The entries of one relocation table: image-relative only, each on a word
  // inside the image.
  bool CheckRelocations(const Section& s, std::string& error) {
    const Layout& l = *layout;
    // An entry: offset and info words, then (RELA) the addend word.
    const uint64_t entryBytes = uint64_t(l.word) * (tableType == kSectionRela ? 3 : 2);
    if (s.entrySize != entryBytes || s.size % entryBytes != 0) {
      error = "malformed relocation table";
      return false;
    }
    for (uint64_t at = s.offset; at < s.offset + s.size; at += entryBytes) {
      const uint64_t where = Word(at), info = Word(at + l.word);
      // The kind is the low 32 bits of a 64-bit info word, the low 8 of a
      // 32-bit one; the rest names a symbol, which must be none.
      const uint64_t kind = wide ? info & 0xFFFFFFFFu : info & 0xFFu;
      const uint64_t symbol = wide ? info >> 32 : info >> 8;
      if (kind != relativeType || symbol != 0) {
        error = "relocation of type " + std::to_string(kind) + " at " + Hex(where) +
                ": only image-relative relocations can be applied by the image";
        return false;
      }
      if (where % 4 != 0 || where + uint64_t(l.word) > end) {
        error = "relocation outside the image at " + Hex(where);
        return false;
      }
      ++image.relativeRelocations;
    }
    return true;
  }

  // Sections: the relocation tables and the symbols that bracket them.
  bool ReadSections(std::string& error) {
    const Layout& l = *layout;
    for (uint16_t i = 0; i < shnum; ++i) {
      const uint64_t s = shoff + uint64_t{i} * shentsize;
      sections.push_back({in.U32(s), in.U32(s + 4), Word(s + l.sFlags), Word(s + l.sAddress),
                          Word(s + l.sOffset), Word(s + l.sSize), in.U32(s + l.sLink),
                          Word(s + l.sAlignment), Word(s + l.sEntrySize)});
    }
    if (!in.ok) {
      error = "truncated section headers";
      return false;
    }
    // The tables read below, and the names of the symbol tables, lie in the
    // file: a size the file gives is never walked before it is checked.
    for (size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      const bool read = s.type == kSectionSymbols || s.type == kSectionRela || s.type == kSectionRel;
      if (read && !InFile(s.offset, 1, s.size)) {
        error = SectionText(i, s) + " lies outside the file";
        return false;
      }
      if (s.type == kSectionSymbols) {
        if (s.link >= sections.size() || !InFile(sections[s.link].offset, 1, sections[s.link].size)) {
          error = "the names of " + SectionText(i, s) + " lie outside the file";
          return false;
        }
      }
    }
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
      if ((s.type == kSectionRel || s.type == kSectionRela) && s.type != tableType) {
        error = tableType == kSectionRela ? "relocations without addends are not supported"
                                          : "relocations with addends are not supported";
        return false;
      }
      if (s.type != tableType || s.size == 0) continue;
      if (!CheckRelocations(s, error)) return false;
      relaLow = std::min(relaLow, s.address);
      relaHigh = std::max(relaHigh, s.address + s.size);
    }
    if (!in.ok) {
      error = "truncated relocation table";
      return false;
    }
    return true;
  }

  // The entry applies the table between __armlet_rela_start and
  // __armlet_rela_end: it must hold every relocation there is.
  bool CheckTableBounds(std::string& error) {
    const Layout& l = *layout;
    bool haveStart = false, haveEnd = false;
    uint64_t start = 0, stop = 0;
    for (const Section& s : sections) {
      if (s.type != kSectionSymbols || s.link >= sections.size()) continue;
      const Section& names = sections[s.link];
      // Both lie in the file (ReadSections): every symbol and name read is
      // inside it.
      for (uint64_t at = s.offset; s.offset + s.size - at >= l.symbolSize; at += l.symbolSize) {
        const uint64_t nameOffset = in.U32(at);
        if (nameOffset >= names.size) continue;
        const uint64_t nameAt = names.offset + nameOffset;
        std::string name;
        for (uint64_t k = nameAt; k < names.offset + names.size && elf[k] != 0 && name.size() < 64; ++k)
          name.push_back(static_cast<char>(elf[k]));
        if (name == "__armlet_rela_start") haveStart = true, start = Word(at + l.symbolValue);
        if (name == "__armlet_rela_end") haveEnd = true, stop = Word(at + l.symbolValue);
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
    return true;
  }

  // Dynamic section: nothing may be imported.
  bool CheckDynamic(std::string& error) {
    const uint64_t dynamicBytes = 2 * uint64_t(layout->word);  // tag and value
    for (uint64_t at = dynamicAt; dynamicSize != 0 && at + dynamicBytes <= dynamicAt + dynamicSize;
         at += dynamicBytes) {
      uint64_t fileAt = UINT64_MAX;
      for (const Segment& s : loads)
        if (at >= s.address && at + dynamicBytes <= s.address + s.fileSize)
          fileAt = s.offset + (at - s.address);
      if (fileAt == UINT64_MAX) break;
      const int64_t tag = static_cast<int64_t>(Word(fileAt));
      if (tag == 0) break;
      if (tag == kDynamicNeeded) {
        error = "the image names a library it needs";
        return false;
      }
    }
    return true;
  }

  // The bytes: every loaded segment at its address, zeros in between and in
  // the zero-filled data, then up to the next multiple of 4.
  void LayOut() {
    const uint64_t length = (end + 3) & ~uint64_t{3};
    image.bytes.assign(length, 0);
    for (const Segment& s : loads) {
      std::copy(elf.begin() + s.offset, elf.begin() + s.offset + s.fileSize,
                image.bytes.begin() + s.address);
      image.fileBytes = std::max(image.fileBytes, s.address + s.fileSize);
    }
  }
};

}  // namespace

bool MakeFlatImage(const std::vector<uint8_t>& elf, FlatImage& image, std::string& error) {
  image = FlatImage{};
  ElfReader file(elf, image);
  if (!file.ReadHeader(error) || !file.ReadSegments(error) || !file.ReadSections(error) ||
      !file.CheckTableBounds(error) || !file.CheckDynamic(error))
    return false;
  file.LayOut();
  return true;
}

}  // namespace armletimage
