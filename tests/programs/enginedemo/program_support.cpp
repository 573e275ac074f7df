#include "tests/programs/enginedemo/program_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/render/render_context.h"
#include "platform/files/png_file.h"

using namespace tessalo;

namespace fs = std::filesystem;

namespace app_test {

uint16_t Colour(uint8_t index, int level) {
  static uint16_t table[8192];
  int32_t r, g, b;
  PaletteColour(index, r, g, b);
  BuildShadeRamp(table + index, r, g, b);
  return table[level * 256 + index];
}

bool TextAt(const Shot& shot, const std::string& text, int x, int y, int index) {
  if (!shot.valid() || text.empty()) return false;
  int colour = index >= 0 ? Colour(uint8_t(index)) : -1;
  int set = 0, unsetOther = 0, unset = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = FontTable + (uint8_t(text[i]) - 32) * 11;
    for (int r = 0; r < 11; ++r) {
      for (int j = 0; j < 7; ++j) {
        const int px = x + int(i) * 8 + j, py = y + r;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return false;
        const uint16_t p = shot.at(px, py);
        if (glyph[r] >> j & 1) {
          if (colour < 0) colour = p;
          if (p != colour) return false;
          ++set;
        } else {
          ++unset;
          unsetOther += p != colour;
        }
      }
    }
  }
  // Glyph cells hold the glyph, not a filled block of its colour.
  return set > 0 && unsetOther * 10 >= unset * 9;
}

std::string FrameHash(const Shot& shot) {
  uint64_t h = 1469598103934665603ull;
  for (uint16_t p : shot.pixels) {
    h = (h ^ (p & 0xFF)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

Shot ReadShot(const fs::path& path) {
  Shot shot;
  if (!platform::ReadPng(path.string(), shot.pixels, shot.width, shot.height)) {
    ADD_FAILURE() << "no shot " << path;
    shot.width = shot.height = 0;
  }
  return shot;
}

void AppProgram::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::path(WORK_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  root_ = dir_ / "device";
  // TESSALO_TEST_DEVICE names another device folder to copy (for a run
  // against data built elsewhere).
  const char* device = std::getenv("TESSALO_TEST_DEVICE");
  fs::copy(device != nullptr ? device : DEVICE_DIR, root_, fs::copy_options::recursive);
  fs::remove(SettingsFile());
}

void AppProgram::TearDown() {
  if (!HasFailure()) fs::remove_all(dir_);
}

int AppProgram::Run(const std::string& script, int frames, const std::string& extra) {
  const fs::path scriptFile = dir_ / "input.txt";
  std::ofstream(scriptFile) << script;
  const fs::path errFile = dir_ / "stderr.txt";
  fs::remove(dir_ / "last.png");
  const std::string command = prefix_ + "\"" + ENGINEDEMO_PATH + "\" --headless --root \"" +
                              root_.string() + "\" --frames " + std::to_string(frames) +
                              " --input \"" + scriptFile.string() + "\" --shot \"" +
                              (dir_ / "last.png").string() + "\" " + extra + " 2>\"" +
                              errFile.string() + "\"";
  const int raw = std::system(command.c_str());
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  errors_ = text.str();
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool AppProgram::RunUnprivileged() {
  if (geteuid() != 0) return true;
  constexpr unsigned kNobody = 65534;
  if (std::system("setpriv --help >/dev/null 2>&1") != 0) return false;
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  if (lchown(dir_.c_str(), kNobody, kNobody) != 0) return false;
  prefix_ = "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
            " --clear-groups ";
  return true;
}

Shot AppProgram::FrameShot(int frame) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  return ReadShot(ShotsDir() / name);
}

bool AppProgram::HasDemoData() const {
  std::error_code ec;
  return fs::file_size(InstallDir() / "Data.pak", ec) > 16 && !ec;
}

void AppProgram::RebuildData(const std::function<void(const fs::path&)>& edit) {
  const fs::path data = dir_ / "data";
  fs::remove_all(data);
  const std::string make = std::string("\"") + ASSETGEN_PATH + "\" \"" + data.string() + "\" >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  edit(data);
  const std::string pack = std::string("\"") + PAK_PATH + "\" build \"" + data.string() + "\" \"" +
                           (InstallDir() / "Data.pak").string() + "\" >/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
}

namespace {

std::map<std::string, std::string> LoadGolden() {
  std::map<std::string, std::string> golden;
  std::ifstream in(GOLDEN_FILE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    if (fields >> name >> hash) golden[name] = hash;
  }
  return golden;
}

void SaveGolden(const std::map<std::string, std::string>& golden) {
  std::ofstream out(GOLDEN_FILE);
  out << "# Frame hashes (FNV-1a 64 over the RGB565 pixels) of the app program tests.\n"
         "# Regenerate after a deliberate change of pictures:\n"
         "#   TESSALO_UPDATE_GOLDEN=1 BUILD/tests/programs/enginedemo/test_app_program\n";
  for (const auto& [name, hash] : golden) out << name << " " << hash << "\n";
}

}  // namespace

void ExpectGolden(const std::string& name, const Shot& shot) {
  ASSERT_TRUE(shot.valid()) << name;
  const std::string hash = FrameHash(shot);
  auto golden = LoadGolden();
  const char* update = std::getenv("TESSALO_UPDATE_GOLDEN");
  if (update != nullptr && update[0] == '1') {
    if (golden[name] != hash) {
      golden[name] = hash;
      SaveGolden(golden);
    }
    return;
  }
  auto it = golden.find(name);
  ASSERT_NE(it, golden.end()) << "no golden hash for " << name
                              << " (run with TESSALO_UPDATE_GOLDEN=1)";
  EXPECT_EQ(it->second, hash) << "frame " << name << " changed";
}

}  // namespace app_test
