// The generated data through the armlet's own loaders, demo by demo, the way
// each demo's start opens it: a fresh armlet heap of its real size, the
// archive packed from the generator's output, a render context allocated
// first. Every load must succeed with the status word 0 and leave the counts
// the demo relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "resources/pak.h"
#include "resources/tga.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"
#include "tests/tools/generators/assetgen/demo_files.h"
#include "tools/generators/assetgen/assets.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

const std::vector<uint8_t>& Archive() {
  static const std::vector<uint8_t> archive = [] {
    std::vector<PakInput> inputs;
    for (const assetgen::OutputFile& f : assetgen::MakeAllFiles())
      inputs.push_back(PakInputFromPath(f.name, f.bytes));
    return PakBuild(inputs, PakMode::kAuto).archive;
  }();
  return archive;
}

class DemoDataLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Archive().empty());
    ASSERT_EQ(sandbox_.Start(Archive()), 1);
  }
  void TearDown() override { EndSlot(); }

  // What a demo's start does first: wipe the heap and create its context.
  void StartSlot(int slot, int32_t fov) {
    EndSlot();
    slot_ = slot;
    HeapReset();
    SystemHeap().peakInUse = 0;  // statistics only: the peak of this slot
    ASSERT_EQ(RenderContextCreate(ctx_, -64, -4095, fov), 1);
  }

  void EndSlot() {
    if (slot_ >= 0) {
      std::printf("      slot %d: heap peak %d of %d bytes\n", slot_,
                  HeapStatistics().peakInUse, kArmletHeapSize);
    }
    slot_ = -1;
  }

  uint32_t StatusWord() const { return ::StatusWord(sandbox_.Env()); }

  ArmletSandbox sandbox_;  // the armlet's globals, given back when the test ends
  RenderContext ctx_{};
  int slot_ = -1;
};

}  // namespace

// The sprite, scaled-sprite, direct-triangle and textured-cube demos: every
// picture loads, becomes a usable texture, and all of one demo's pictures fit
// its heap together.
TEST_F(DemoDataLoad, PicturesOfEachDemoLoadAsTextures) {
  for (int slot : {2, 3, 5, 7}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    StartSlot(slot, slot < 5 ? 60 : 70);
    for (const DemoPicture& p : kDemoPictures) {
      if (p.slot != slot) continue;
      SCOPED_TRACE(p.name);
      int32_t w = 0, h = 0;
      uint8_t* pixels = nullptr;
      uint8_t average = 0;
      ASSERT_EQ(LoadTga(p.name, &w, &h, &pixels, &average), 1);
      if (p.flipRows) FlipRows(pixels, w, h);
      Texture t{};
      EXPECT_EQ(TextureInit(t, pixels, w, h, p.name), 1) << w << " x " << h;
      if (p.key > 0) TextureSetKey(t, uint8_t(p.key));
      // Top row first after the flip: the top corners are the key.
      if (p.flipRows && p.key >= 0) {
        EXPECT_EQ(pixels[0], 0);
      }
    }
    EXPECT_EQ(StatusWord(), 0u);
  }
  // Slot 4 opens the same pictures as slot 3; slot 8 one texture of slot 7.
  StartSlot(8, 70);
  TextureList list{};
  ASSERT_EQ(TextureListInit(list, 1), 1);
  int32_t index = -1;
  EXPECT_EQ(TextureListLoad(list, "Tga24/Wood.tga", &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(StatusWord(), 0u);
}

TEST_F(DemoDataLoad, MeshesOfEachDemoLoadInTheFormatsItAsks) {
  for (const DemoSlot& s : kDemoSlots) {
    SCOPED_TRACE("slot " + std::to_string(s.slot));
    StartSlot(s.slot, s.fov);
    TextureList list{};
    ASSERT_EQ(TextureListInit(list, s.listCapacity), 1);
    int32_t largest = 0;
    for (const DemoMesh& m : s.meshes) {
      SCOPED_TRACE(m.name);
      MeshFile file{};
      Mesh mesh{};
      ASSERT_EQ(LoadMesh(file, m.name, mesh, m.vertexFormat, m.faceFormat, m.scale, &list, m.weld), 1)
          << "mesh file error " << file.error << ", mesh error " << mesh.error;
      if (m.vertices >= 0) {
        EXPECT_EQ(mesh.vertexCount, m.vertices);
      }
      EXPECT_GE(mesh.faceCount, m.faces);
      // The demos light every vertex from its normal.
      if (m.vertexFormat & kFormatShade) {
        int16_t* normals = static_cast<int16_t*>(Malloc(mesh.vertexCount * 6));
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(MeshVertexNormals(mesh, normals, 3), 1);
      }
      largest = std::max(largest, mesh.vertexCount);
      // The texture list in the order the demo sets draw modes by index.
      ASSERT_EQ(list.count, int32_t(m.textures.size()));
      for (size_t k = 0; k < m.textures.size(); ++k)
        EXPECT_EQ(list.items[k].nameHash, NameHash(m.textures[k])) << "texture " << k;
    }
    EXPECT_EQ(SetRenderBuffers(ctx_, largest, s.sortBuffer), 1);
    EXPECT_EQ(StatusWord(), 0u);
  }
}

// The forest finds its leaves by name and draws texel 0 of them transparent.
TEST_F(DemoDataLoad, ForestLeavesAreFoundAndKeyed) {
  StartSlot(14, 60);
  TextureList list{};
  ASSERT_EQ(TextureListInit(list, 3), 1);
  MeshFile file{};
  Mesh tree{};
  ASSERT_EQ(LoadMesh(file, "Mesh/Tree.msh", tree, 1, 2, 255, &list, 1), 1);
  int32_t index = -1;
  const Texture* leaves = TextureListFind(list, "Tga24/Feuil2.tga", &index);
  ASSERT_NE(leaves, nullptr);
  const int32_t texels = leaves->width * leaves->height;
  const int32_t clear = int32_t(std::count(leaves->pixels, leaves->pixels + texels, 0));
  EXPECT_GT(clear, texels / 10);
  EXPECT_LT(clear, texels * 9 / 10);
}

// Every entry reads back through the armlet's archive reader (stored or
// decompressed) as the bytes the generator wrote.
TEST_F(DemoDataLoad, EveryFileReadsBackThroughTheArchive) {
  StartSlot(-2, 60);  // no demo: the context lends the decompressor its work area
  for (const assetgen::OutputFile& f : assetgen::MakeAllFiles()) {
    SCOPED_TRACE(f.name);
    PakFile* file = PakOpen(f.name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> back(f.bytes.size());
    EXPECT_EQ(PakRead(back.data(), int32_t(back.size()), 1, file), 1);
    EXPECT_EQ(back, f.bytes);
    uint8_t beyond = 0;
    EXPECT_EQ(PakRead(&beyond, 1, 1, file), 0) << "longer than written";
    PakClose(file);
  }
  EXPECT_EQ(StatusWord(), 0u);
}
