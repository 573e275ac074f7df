#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "render_fixture.h"
#include "resources/pak.h"
#include "runtime/standard.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

class TextureListTest : public HeapAndEnv {
 protected:
  void SetUp() override {
    HeapAndEnv::SetUp();
    const std::vector<PakInput> inputs = {
        {"Tga24", "Feuil2.tga", SolidTga(32, 16, 0xFF, 0x00, 0x00)},  // red: index 0xC0
        {"Tga24", "Bois.tga", SolidTga(16, 16, 0x00, 0xFF, 0x00)},    // green: index 0x38
        {"Tga24", "Eau.tga", SolidTga(64, 8, 0x00, 0x00, 0xFF)},      // blue: index 0x07
        {"Tga24", "Wide.tga", SolidTga(256, 4, 0x10, 0x10, 0x10)},    // too wide for a texture
    };
    PakBuildResult built = PakBuild(inputs, PakMode::kStore);
    ASSERT_TRUE(built.error.empty()) << built.error;
    archive_ = built.archive;
    PakSetup(PakSystem(), nullptr, archive_.data(), uint32_t(archive_.size()));
  }
  void TearDown() override {
    PakSetup(PakSystem(), nullptr, nullptr, 0);
    HeapAndEnv::TearDown();
  }
  std::vector<uint8_t> archive_;
};

}  // namespace

TEST(Texture, SizeRules) {
  struct Case {
    int32_t width, height;
    int ok;
  } const cases[] = {
      {16, 1, 1},   {128, 512, 1}, {64, 32, 1},  {16, 16, 1},  {128, 1, 1},
      {256, 64, 0}, {8, 8, 0},     {32, 0, 0},   {32, 3, 0},   {48, 16, 0},
      {32, -16, 0}, {0, 16, 0},    {-16, 16, 0}, {100, 64, 0},
  };
  uint8_t pixels[1];
  for (const Case& c : cases) {
    Texture t;
    EXPECT_EQ(TextureInit(t, pixels, c.width, c.height, "a.tga"), c.ok)
        << c.width << " x " << c.height;
    // Every field is filled even when the size is refused.
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
    EXPECT_EQ(t.pixels, pixels);
    EXPECT_EQ(t.averageColour, 91);
    EXPECT_EQ(t.drawMode, 0);
    EXPECT_EQ(t.twoSided, 0);
    EXPECT_EQ(t.nameHash, NameHash("a.tga"));
  }
}

TEST(Texture, MasksAddressColumnsAndRowsIn1616) {
  uint8_t pixels[1];
  Texture t;
  ASSERT_EQ(TextureInit(t, pixels, 64, 32, "x"), 1);
  EXPECT_EQ(t.uMask, 0x3F0000u);
  EXPECT_EQ(t.vMask, 0x7C00000u);
  ASSERT_EQ(TextureInit(t, pixels, 128, 512, "x"), 1);
  EXPECT_EQ(t.uMask, 0x7F0000u);
  EXPECT_EQ(t.vMask, 0xFF800000u);
  ASSERT_EQ(TextureInit(t, pixels, 16, 1, "x"), 1);
  EXPECT_EQ(t.vMask, 0u);
}

TEST(Texture, KeyColourBecomesTransparentAndZeroStaysVisible) {
  uint8_t texels[16 * 1] = {5, 0, 7, 5, 1, 255};
  Texture t;
  ASSERT_EQ(TextureInit(t, texels, 16, 1, "k"), 1);
  EXPECT_EQ(&TextureSetKey(t, 5), &t);
  const uint8_t keyed[6] = {0, 1, 7, 0, 1, 255};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texels[i], keyed[i]) << i;
  for (int i = 6; i < 16; ++i) EXPECT_EQ(texels[i], 1) << i;  // were 0
  uint8_t before[16];
  std::memcpy(before, texels, 16);
  TextureSetKey(t, 0);
  EXPECT_EQ(std::memcmp(before, texels, 16), 0);
}

TEST_F(TextureListTest, LoadsOnceAndFindsByNameInAnyCase) {
  TextureList list;
  ASSERT_EQ(TextureListInit(list, 3), 1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 3);
  int32_t a = -1, b = -1, again = -1;
  ASSERT_EQ(TextureListLoad(list, "Tga24/Feuil2.tga", &a), 1);
  ASSERT_EQ(TextureListLoad(list, "Tga24/Bois.tga", &b), 1);
  const int32_t inUse = SystemHeap().bytesInUse;
  ASSERT_EQ(TextureListLoad(list, "TGA24/FEUIL2.TGA", &again), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(SystemHeap().bytesInUse, inUse);  // not loaded a second time

  const Texture& red = list.items[0];
  EXPECT_EQ(red.width, 32);
  EXPECT_EQ(red.height, 16);
  EXPECT_EQ(red.averageColour, 0xC0);  // the image's average, not the default
  EXPECT_EQ(red.pixels[0], 0xC0);
  EXPECT_EQ(red.uMask, 31u << 16);
  EXPECT_EQ(list.items[1].averageColour, 0x38);

  int32_t index = -1;
  EXPECT_EQ(TextureListFind(list, "tga24/bois.TGA", &index), &list.items[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(TextureListFind(list, "Tga24/Bois.tga", nullptr), &list.items[1]);
  index = -1;
  EXPECT_EQ(TextureListFind(list, "Tga24/Eau.tga", &index), nullptr);
  EXPECT_EQ(index, -1);

  TextureListFree(list);
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
}

TEST_F(TextureListTest, FullListMissingFileAndBadSizeFailWithoutChange) {
  TextureList list;
  ASSERT_EQ(TextureListInit(list, 2), 1);
  int32_t index = -1;
  ASSERT_EQ(TextureListLoad(list, "Tga24/Feuil2.tga", &index), 1);
  const int32_t oneLoaded = SystemHeap().bytesInUse;
  EXPECT_EQ(TextureListLoad(list, "Tga24/None.tga", &index), 0);
  EXPECT_EQ(TextureListLoad(list, "Tga24/Wide.tga", &index), 0);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(SystemHeap().bytesInUse, oneLoaded);  // the refused image is not kept
  ASSERT_EQ(TextureListLoad(list, "Tga24/Bois.tga", &index), 1);
  EXPECT_EQ(index, 1);
  index = -1;
  EXPECT_EQ(TextureListLoad(list, "Tga24/Eau.tga", &index), 0);  // full
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(TextureListLoad(list, "tga24/feuil2.tga", &index), 1);  // found, not loaded
  EXPECT_EQ(index, 0);
  TextureListFree(list);
  EXPECT_EQ(SystemHeap().bytesInUse, 0);
}

TEST_F(TextureListTest, InitRefusesWhatCannotBeAllocated) {
  TextureList list;
  EXPECT_EQ(TextureListInit(list, 1 << 20), 0);  // more than the heap
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(TextureListInit(list, -1), 0);
  EXPECT_EQ(list.capacity, 0);
  ASSERT_EQ(TextureListInit(list, 0), 1);  // an empty list is always full
  int32_t index = -1;
  EXPECT_EQ(TextureListLoad(list, "Tga24/Bois.tga", &index), 0);
  TextureListFree(list);
}
