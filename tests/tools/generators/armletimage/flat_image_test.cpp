// The image builder: a linked probe becomes a flat image, and every way in
// which a linked file could not run as a raw image is refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "formats/raw_trailer.h"
#include "tests/programs/armlethost/raw_support.h"
#include "tools/generators/armletimage/flat_image.h"

namespace {

using armletimage::FlatImage;
using armletimage::MakeFlatImage;
using Elf = std::vector<uint8_t>;

uint64_t Get(const Elf& e, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | e[at + i];
  return v;
}
void Put(Elf& e, size_t at, int width, uint64_t v) {
  for (int i = 0; i < width; ++i, v >>= 8) e[at + i] = static_cast<uint8_t>(v);
}

// Field offsets of the file's class: the probes are 64-bit files on x86-64
// and AArch64, 32-bit ones on ARM.
struct Fields {
  int word;
  size_t entry, phoff, shoff, shentsize, shnum, shstrndx;
  size_t pFileSize;                                  // in a program header
  size_t sAddress, sOffset, sSize, sAlignment;       // in a section header
  size_t symbolSize, symbolValue;                    // a symbol table entry
  size_t relocationSize;                             // a relocation table entry
};
const Fields kFields64 = {8, 24, 32, 40, 58, 60, 62, 32, 16, 24, 32, 48, 24, 8, 24};
const Fields kFields32 = {4, 24, 28, 32, 46, 48, 50, 16, 12, 16, 20, 32, 16, 4, 8};
const Fields& F(const Elf& e) { return e[4] == 2 ? kFields64 : kFields32; }
bool Arm(const Elf& e) { return Get(e, 18, 2) == 40; }
uint64_t Word(const Elf& e, size_t at) { return Get(e, at, F(e).word); }

// The file offset of the header of the section named `name`.
size_t SectionHeader(const Elf& e, const std::string& name) {
  const Fields& f = F(e);
  const size_t shoff = Word(e, f.shoff), shentsize = Get(e, f.shentsize, 2), shnum = Get(e, f.shnum, 2);
  const size_t names = Word(e, shoff + Get(e, f.shstrndx, 2) * shentsize + f.sOffset);
  for (size_t i = 0; i < shnum; ++i) {
    const size_t h = shoff + i * shentsize;
    if (std::strcmp(reinterpret_cast<const char*>(&e[names + Get(e, h, 4)]), name.c_str()) == 0) return h;
  }
  ADD_FAILURE() << "no section " << name;
  return 0;
}
// The image's relocation table (without addends on ARM) and its first entry.
std::string Table(const Elf& e) { return Arm(e) ? ".rel.dyn" : ".rela.dyn"; }
size_t FirstRelocation(const Elf& e) { return Word(e, SectionHeader(e, Table(e)) + F(e).sOffset); }

TEST(FlatImage, ProbeBecomesAFlatImage) {
  const Elf elf = raw_test::ReadBytes(PROBE_TABLES_ELF);
  FlatImage image;
  std::string error;
  ASSERT_TRUE(MakeFlatImage(elf, image, error)) << error;
  EXPECT_EQ(image.bytes.size() % 4, 0u);
  EXPECT_GE(image.relativeRelocations, 4u) << "two routine and two text addresses";
  EXPECT_LE(image.fileBytes, image.bytes.size());
  // The entry's code is the first thing in the image, byte for byte.
  const size_t text = SectionHeader(elf, ".text");
  EXPECT_EQ(Word(elf, text + F(elf).sAddress), 0u);
  EXPECT_EQ(std::memcmp(image.bytes.data(), &elf[Word(elf, text + F(elf).sOffset)], 16), 0);
  // The written probe is exactly this image and its trailer.
  EXPECT_EQ(image.machine, formats::kHostMachine);
  EXPECT_EQ(formats::WithRawTrailer(image.bytes, image.machine), raw_test::ReadBytes(PROBE_TABLES_RAW));
}

TEST(FlatImage, RefusesWhatCannotRunRaw) {
  const Elf probe = raw_test::ReadBytes(PROBE_TABLES_ELF);
  // An absolute address (R_X86_64_64, R_AARCH64_ABS64, R_ARM_ABS32) and an
  // image-relative one that names a symbol.
  const auto absolute = [](Elf& e) {
    const size_t info = FirstRelocation(e) + F(e).word;
    if (Arm(e)) Put(e, info, 4, 2);
    else Put(e, info, 8, Get(e, 18, 2) == 62 ? 1 : 257);
  };
  const auto withSymbol = [](Elf& e) {
    const size_t info = FirstRelocation(e) + F(e).word;
    if (Arm(e)) Put(e, info, 4, 1u << 8 | 23);
    else Put(e, info + 4, 4, 1);
  };
  const struct {
    const char* name;
    std::function<void(Elf&)> damage;
    const char* reason;
  } cases[] = {
      {"not ELF", [](Elf& e) { e[1] = 'X'; }, "not an ELF file"},
      {"big-endian", [](Elf& e) { e[5] = 2; }, "not a little-endian"},
      {"other class", [](Elf& e) { e[4] = e[4] == 2 ? 1 : 2; }, "unsupported machine"},
      {"other machine", [](Elf& e) { Put(e, 18, 2, 3); }, "unsupported machine 3"},
      {"fixed address", [](Elf& e) { Put(e, 16, 2, 2); }, "not linked position-independent"},
      {"entry elsewhere", [](Elf& e) { Put(e, F(e).entry, F(e).word, 0x40); }, "not at the first byte"},
      {"entry in Thumb state", [](Elf& e) { Put(e, F(e).entry, F(e).word, 1); }, "not at the first byte"},
      {"absolute relocation", absolute, "only image-relative relocations"},
      {"relocation with a symbol", withSymbol, "only image-relative relocations"},
      {"other table form",
       [](Elf& e) { Put(e, SectionHeader(e, Table(e)) + 4, 4, Arm(e) ? 4 : 9); },
       "addends are not supported"},
      {"over-aligned data",
       [](Elf& e) { Put(e, SectionHeader(e, ".rodata") + F(e).sAlignment, F(e).word, 128); },
       "aligned to 128 bytes"},
      {"start-up routines", [](Elf& e) { Put(e, SectionHeader(e, ".bss") + 4, 4, 14); },
       "start-up or exit routines"},
      {"interpreter", [](Elf& e) { Put(e, Word(e, F(e).phoff), 4, 3); }, "program interpreter"},
      {"a library to import",
       [](Elf& e) { Put(e, Word(e, SectionHeader(e, ".dynamic") + F(e).sOffset), F(e).word, 1); },
       "names a library it needs"},
      {"truncated", [](Elf& e) { e.resize(Word(e, F(e).phoff) + 20); }, "truncated"},
      {"segment past the end",
       [](Elf& e) { Put(e, Word(e, F(e).phoff) + F(e).pFileSize, F(e).word, e.size() * 2); },
       "outside the file"},
      // Sizes the file gives are checked against it before anything walks
      // them (a symbol table of 2^62 bytes once kept the tool spinning).
      {"huge symbol table",
       [](Elf& e) { Put(e, SectionHeader(e, ".symtab") + F(e).sSize, F(e).word, F(e).word == 8 ? uint64_t{1} << 62 : 0xFFFFFFF0u); },
       "lies outside the file"},
      {"huge relocation table",
       [](Elf& e) { Put(e, SectionHeader(e, Table(e)) + F(e).sSize, F(e).word, F(e).word == 8 ? uint64_t{1} << 62 : 0xFFFFFFF0u); },
       "lies outside the file"},
      {"symbol names past the end",
       [](Elf& e) { Put(e, SectionHeader(e, ".strtab") + F(e).sOffset, F(e).word, e.size() - 2); },
       "names of section"},
      {"section headers past the end", [](Elf& e) { Put(e, F(e).shnum, 2, 0xFFFF); },
       "truncated section headers"},
      {"program headers past the end", [](Elf& e) { Put(e, F(e).phoff, F(e).word, e.size() - 8); },
       "truncated program headers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Elf elf = probe;
    c.damage(elf);
    FlatImage image;
    std::string error;
    EXPECT_FALSE(MakeFlatImage(elf, image, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The linker script keeps the table bounds around every relocation: moving
// the end symbol is noticed.
TEST(FlatImage, RelocationBoundsMustCoverTheTable) {
  Elf elf = raw_test::ReadBytes(PROBE_TABLES_ELF);
  const Fields& f = F(elf);
  const size_t symtab = SectionHeader(elf, ".symtab");
  const size_t strtab = Word(elf, SectionHeader(elf, ".strtab") + f.sOffset);
  const size_t first = Word(elf, symtab + f.sOffset), size = Word(elf, symtab + f.sSize);
  bool moved = false;
  for (size_t at = first; at < first + size; at += f.symbolSize) {
    if (std::strcmp(reinterpret_cast<const char*>(&elf[strtab + Get(elf, at, 4)]), "__armlet_rela_end") == 0) {
      Put(elf, at + f.symbolValue, f.word, Word(elf, at + f.symbolValue) - f.relocationSize);
      moved = true;
    }
  }
  ASSERT_TRUE(moved);
  FlatImage image;
  std::string error;
  EXPECT_FALSE(MakeFlatImage(elf, image, error));
  EXPECT_NE(error.find("do not cover every relocation"), std::string::npos) << error;
}

}  // namespace
