// The image builder: a linked probe becomes a flat image, and every way in
// which a linked file could not run as a raw image is refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/raw_trailer.h"
#include "tests/armlethost/raw_support.h"
#include "tools/armletimage/flat_image.h"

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

// The file offset of the header of the section named `name`.
size_t SectionHeader(const Elf& e, const std::string& name) {
  const size_t shoff = Get(e, 40, 8), shentsize = Get(e, 58, 2), shnum = Get(e, 60, 2);
  const size_t names = Get(e, shoff + Get(e, 62, 2) * shentsize + 24, 8);
  for (size_t i = 0; i < shnum; ++i) {
    const size_t h = shoff + i * shentsize;
    if (std::strcmp(reinterpret_cast<const char*>(&e[names + Get(e, h, 4)]), name.c_str()) == 0) return h;
  }
  ADD_FAILURE() << "no section " << name;
  return 0;
}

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
  EXPECT_EQ(Get(elf, text + 16, 8), 0u);
  EXPECT_EQ(std::memcmp(image.bytes.data(), &elf[Get(elf, text + 24, 8)], 16), 0);
  // The written probe is exactly this image and its trailer.
  EXPECT_EQ(host::WithRawTrailer(image.bytes), raw_test::ReadBytes(PROBE_TABLES_RAW));
}

TEST(FlatImage, RefusesWhatCannotRunRaw) {
  const Elf probe = raw_test::ReadBytes(PROBE_TABLES_ELF);
  const struct {
    const char* name;
    std::function<void(Elf&)> damage;
    const char* reason;
  } cases[] = {
      {"not ELF", [](Elf& e) { e[1] = 'X'; }, "not an ELF file"},
      {"32-bit", [](Elf& e) { e[4] = 1; }, "not a 64-bit"},
      {"other machine", [](Elf& e) { Put(e, 18, 2, 40); }, "unsupported machine"},
      {"fixed address", [](Elf& e) { Put(e, 16, 2, 2); }, "not linked position-independent"},
      {"entry elsewhere", [](Elf& e) { Put(e, 24, 8, 0x40); }, "not at the first byte"},
      {"absolute relocation",
       [](Elf& e) { Put(e, Get(e, SectionHeader(e, ".rela.dyn") + 24, 8) + 8, 8, 1); },
       "only image-relative relocations"},
      {"relocation with a symbol",
       [](Elf& e) { Put(e, Get(e, SectionHeader(e, ".rela.dyn") + 24, 8) + 12, 4, 1); },
       "only image-relative relocations"},
      {"over-aligned data", [](Elf& e) { Put(e, SectionHeader(e, ".rodata") + 48, 8, 128); },
       "aligned to 128 bytes"},
      {"start-up routines", [](Elf& e) { Put(e, SectionHeader(e, ".bss") + 4, 4, 14); },
       "start-up or exit routines"},
      {"interpreter", [](Elf& e) { Put(e, Get(e, 32, 8), 4, 3); }, "program interpreter"},
      {"truncated", [](Elf& e) { e.resize(Get(e, 32, 8) + 20); }, "truncated"},
      {"segment past the end", [](Elf& e) { Put(e, Get(e, 32, 8) + 32, 8, e.size() * 2); },
       "outside the file"},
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
  const size_t symtab = SectionHeader(elf, ".symtab");
  const size_t strtab = Get(elf, SectionHeader(elf, ".strtab") + 24, 8);
  bool moved = false;
  for (size_t at = Get(elf, symtab + 24, 8); at < Get(elf, symtab + 24, 8) + Get(elf, symtab + 32, 8);
       at += 24) {
    if (std::strcmp(reinterpret_cast<const char*>(&elf[strtab + Get(elf, at, 4)]), "__armlet_rela_end") == 0) {
      Put(elf, at + 8, 8, Get(elf, at + 8, 8) - 24);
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
