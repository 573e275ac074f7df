// Running the real enginedemo headless with scripted input, and reading what
// it showed: shots, texts drawn by DrawText, palette colours, frame hashes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app_test {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

struct Shot {
  std::vector<uint16_t> pixels;
  int width = 0, height = 0;
  bool valid() const { return width == kWidth && height == kHeight; }
  uint16_t at(int x, int y) const { return pixels[y * width + x]; }
};

// The RGB565 picture of colour index `index` at shade level `level`.
uint16_t Colour(uint8_t index, int level = 31);

// True when `text` is drawn at (x, y) in one colour (colour index `index`
// at full shade when index >= 0): every set bit of every glyph shows it and
// the cells are not filled with it.
bool TextAt(const Shot& shot, const std::string& text, int x, int y, int index = -1);

// 64-bit FNV-1a over the pixels, as 16 hex digits.
std::string FrameHash(const Shot& shot);

Shot ReadShot(const std::filesystem::path& path);

// One enginedemo run in its own copy of the device folder.
class AppProgram : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs enginedemo --headless --root <copy> --frames N --input <script>
  // --shot <dir>/last.png plus `extra`; returns the exit status.
  int Run(const std::string& script, int frames, const std::string& extra = "");
  Shot LastShot() const { return ReadShot(dir_ / "last.png"); }
  // Runs the program as an unprivileged user from now on (its files then
  // owned by that user), so that a file's permissions bind it even when
  // the tests run as root. false when that cannot be had.
  bool RunUnprivileged();
  // Frame K of a run with extra "--shots <ShotsDir()> --every E".
  Shot FrameShot(int frame) const;
  std::filesystem::path ShotsDir() const { return dir_ / "shots"; }
  std::filesystem::path InstallDir() const { return root_ / "Program Files" / "Tessalo"; }
  std::filesystem::path SettingsFile() const { return InstallDir() / "Tessalo.cfg"; }
  // True when the device folder holds the demo data (not the empty archive).
  bool HasDemoData() const;
  // Replaces the device folder's Data.pak with the demo data as assetgen
  // writes it, after `edit` has changed the files in their folder.
  void RebuildData(const std::function<void(const std::filesystem::path&)>& edit);
  const std::string& errors() const { return errors_; }

 private:
  std::filesystem::path dir_, root_;
  std::string prefix_;  // before the program in the command line
  std::string errors_;
};

// Golden frame hashes: tests/programs/enginedemo/golden_frames.txt. With
// TESSALO_UPDATE_GOLDEN=1 in the environment a mismatch rewrites the entry
// instead of failing; regenerate the whole set with
//   TESSALO_UPDATE_GOLDEN=1 BUILD/tests/programs/enginedemo/test_app_program
// (one process, so that the entries are written one after another).
void ExpectGolden(const std::string& name, const Shot& shot);

}  // namespace app_test
