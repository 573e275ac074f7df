// The application over the generated data when a demo cannot start, and the
// decompressor's lent block across the application's heap resets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "demo/app.h"
#include "resources/pak.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/generators/assetgen/assets.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

// The demo data, with `edit` applied to the file named `name`.
std::vector<uint8_t> DataWith(const std::string& name, void (*edit)(std::vector<uint8_t>&)) {
  std::vector<PakInput> inputs;
  bool edited = false;
  for (assetgen::OutputFile& f : assetgen::MakeAllFiles()) {
    if (f.name == name) {
      edit(f.bytes);
      edited = true;
    }
    inputs.push_back(PakInputFromPath(f.name, f.bytes));
  }
  EXPECT_TRUE(edited) << name;
  return PakBuild(inputs, PakMode::kAuto).archive;
}

class AppOverData : public ::testing::Test {
 protected:
  void Start(const std::vector<uint8_t>& archive) {
    ASSERT_EQ(sandbox_.Start(archive), 1);
    ASSERT_EQ(AppInit(), 1);
  }
  void TearDown() override { AppShutdown(); }
  // A tap on button i, handled over two frames; the second frame's result.
  int Tap(int i) {
    ArmletEnv& env = sandbox_.Env();
    const MenuButton& b = MenuButtons()[i];
    env.stylusX = int16_t(b.x + 10);
    env.stylusY = int16_t(b.y + 9);
    env.stylusDown = 1;
    if (!AppFrame()) return 0;
    env.stylusUp = 1;
    return AppFrame();
  }
  ArmletSandbox sandbox_;
};

// A loader that refuses its file sets no status byte of its own (here an
// RLE-coded TGA, which LoadTga does not read): the program still ends, but
// as a failure that names the file, not as the user's quit.
TEST_F(AppOverData, DemoThatCannotStartNamesTheFile) {
  struct Case {
    const char* file;
    int button;
    void (*edit)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"Tga24/Wood.tga", 7, [](std::vector<uint8_t>& b) { b[2] = 10; }},     // image type RLE
      {"Tga24/Gnd1.tga", 7, [](std::vector<uint8_t>& b) { b[16] = 16; }},    // 16 bits a pixel
      {"Mesh/Car0.msh", 13, [](std::vector<uint8_t>& b) { b.resize(6); }},   // counts cut off
  };
  for (const Case& c : cases) {
    Start(DataWith(c.file, c.edit));
    const ArmletEnv& env = sandbox_.Env();
    EXPECT_EQ(Tap(c.button), 0) << c.file;
    EXPECT_EQ(env.statusArmlet, kStatusSlotFailed) << c.file;
    EXPECT_EQ(env.statusMalloc | env.statusFiles | env.statusSortz, 0) << c.file;
    EXPECT_STREQ(env.failedLoad, c.file);
    AppShutdown();
  }
}

// A failure that a status byte already names (here the files status of a
// missing file) keeps the plain quit code 13 rather than status 17, "failed
// to start demo", which is for failures no status byte names.
TEST_F(AppOverData, FileMissingKeepsItsOwnStatus) {
  std::vector<PakInput> inputs;
  for (assetgen::OutputFile& f : assetgen::MakeAllFiles())
    if (f.name != "Tga24/Wood.tga") inputs.push_back(PakInputFromPath(f.name, f.bytes));
  Start(PakBuild(inputs, PakMode::kAuto).archive);
  EXPECT_EQ(Tap(7), 0);
  const ArmletEnv& env = sandbox_.Env();
  EXPECT_EQ(env.statusArmlet, 0);  // ArmletMain then sets the quit code 13
  EXPECT_EQ(env.statusFiles, kPakNotFound);
}

// After the application's heap reset the freed back buffer is no longer the
// decompressor's work area: a decode then uses a heap block of its own and
// leaves whatever now lives where the back buffer was alone.
TEST_F(AppOverData, DecodeAfterTheResetStaysOutOfFreedMemory) {
  const std::vector<uint8_t> archive = DataWith("Mesh/Car0.msh", [](std::vector<uint8_t>&) {});
  Start(archive);
  AppResetHeap();
  // The first block of the wiped heap starts where the menu's context was.
  const int32_t size = 300000;
  uint8_t* block = static_cast<uint8_t*>(Malloc(size));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5C, size);
  PakFile* f = PakOpen("Mesh/Car0.msh", "rb");
  ASSERT_NE(f, nullptr) << int(sandbox_.Env().statusFiles) << " " << int(sandbox_.Env().statusSortz);
  std::vector<uint8_t> bytes(f->size);
  EXPECT_EQ(PakRead(bytes.data(), 1, int32_t(f->size), f), int32_t(f->size));
  EXPECT_EQ(PakClose(f), 0);
  for (const assetgen::OutputFile& out : assetgen::MakeAllFiles()) {
    if (out.name == "Mesh/Car0.msh") {
      EXPECT_EQ(bytes, out.bytes);
    }
  }
  int32_t changed = 0;
  for (int32_t i = 0; i < size; ++i) changed += block[i] != 0x5C;
  EXPECT_EQ(changed, 0) << "bytes of a live block overwritten by the decode";
}

}  // namespace
