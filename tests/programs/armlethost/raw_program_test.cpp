// armlethost running the real "Armlet.raw" beside enginedemo: the same
// frames and the same files for the same scripted session, and the start-up
// reports of the program itself.
#include <gtest/gtest.h>

#include "host/command_line.h"
#include "host/report.h"
#include "tests/programs/program_runner.h"

using namespace tessalo;

namespace {

namespace fs = std::filesystem;
using namespace program_test;

const fs::path kWork = WORK_DIR;
const fs::path kInstall = fs::path("Program Files") / "Tessalo";

// A copy of the build's device folder.
fs::path DeviceCopy(const std::string& name) {
  const fs::path root = FreshDir(kWork, name);
  fs::copy(DEVICE_DIR, root, fs::copy_options::recursive);
  return root;
}

fs::path WriteScript(const std::string& name, const std::string& text) {
  fs::create_directories(kWork);
  const fs::path path = kWork / name;
  std::ofstream(path) << text;
  return path;
}

// The key screen's button and a session on it that assigns a key and ends
// with "Save & Exit", so that the settings file is written.
std::string KeyScreenSaveScript() {
  int x, y;
  host::MenuButtonCentre(15, x, y);
  return "2 tap " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         "6 tap 10 105\n8 key 65\n16 tap 120 280\n";
}

TEST(RawProgram, SameFramesAndFilesAsEngineDemo) {
  ASSERT_TRUE(fs::exists(fs::path(DEVICE_DIR) / kInstall / "Armlet.raw"));
  const struct {
    const char* name;
    std::string script;
    int frames;
    bool writesSettings;
  } sessions[] = {
      {"menu-and-demos", MenuAndDemosScript(3, 10), kScriptFrames, false},
      {"key-screen", KeyScreenSaveScript(), 24, true},
  };
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.name);
    const fs::path script = WriteScript(std::string(session.name) + ".txt", session.script);
    std::map<std::string, std::string> shots[2], trees[2];
    std::string errors[2];
    const char* programs[2] = {ENGINEDEMO_PATH, ARMLETHOST_PATH};
    for (int i = 0; i < 2; ++i) {
      const std::string name = std::string(session.name) + (i == 0 ? "-enginedemo" : "-armlethost");
      const fs::path root = DeviceCopy(name + "-root");
      const fs::path shotDir = FreshDir(kWork, name + "-shots");
      EXPECT_EQ(RunCommand(DeviceRun(programs[i], root, script, shotDir, session.frames), &errors[i]), 0)
          << name << ": " << errors[i];
      shots[i] = ShotHashes(shotDir);
      trees[i] = Tree(root);
    }
    EXPECT_EQ(shots[0].size(), static_cast<size_t>(session.frames)) << "one shot per armlet call";
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_EQ(trees[0], trees[1]);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(trees[1].count((kInstall / "Tessalo.cfg").generic_string()), session.writesSettings ? 1u : 0u);
    // The session really showed different pictures.
    std::map<std::string, int> distinct;
    for (const auto& [frame, hash] : shots[0]) ++distinct[hash];
    EXPECT_GT(distinct.size(), session.writesSettings ? 2u : 10u);
  }
}

// Every menu button (the fifteen demos and the key screen), a few frames in:
// the same picture from both programs.
TEST(RawProgram, EveryDemoLooksTheSame) {
  const fs::path root[2] = {DeviceCopy("every-enginedemo-root"), DeviceCopy("every-armlethost-root")};
  const char* programs[2] = {ENGINEDEMO_PATH, ARMLETHOST_PATH};
  std::map<std::string, int> distinct;
  for (int button = 0; button <= 15; ++button) {
    SCOPED_TRACE(button);
    std::string hashes[2];
    for (int i = 0; i < 2; ++i) {
      const fs::path shot = kWork / ("every-" + std::to_string(i) + ".png");
      fs::remove(shot);
      std::string errors;
      EXPECT_EQ(RunCommand(Quote(programs[i]) + " --headless --frames 30 --run-demo " +
                               std::to_string(button) + " --root " + Quote(root[i].string()) +
                               " --shot " + Quote(shot.string()), &errors), 0) << errors;
      hashes[i] = Hash(ReadText(shot));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    ++distinct[hashes[0]];
  }
  EXPECT_EQ(distinct.size(), 16u) << "every button shows its own picture";
}

struct ReportCase {
  const char* name;
  void (*arrange)(const fs::path& install);
  const char* extra;   // options after the device folder
  std::string report;  // expected on standard error
};

TEST(RawProgram, StartUpReports) {
  const ReportCase cases[] = {
      {"image missing", [](const fs::path& d) { fs::remove(d / "Armlet.raw"); }, "",
       "Failed to load raw file in \\Program Files\\Tessalo\\"},
      {"image missing and no archive",
       [](const fs::path& d) {
         fs::remove(d / "Armlet.raw");
         fs::remove(d / "Data.pak");
       },
       "", "Failed to load raw file in \\Program Files\\Tessalo\\"},
      {"archive missing", [](const fs::path& d) { fs::remove(d / "Data.pak"); }, "",
       "Failed to load pak file in \\Program Files\\Tessalo\\"},
      {"empty image", [](const fs::path& d) { std::ofstream(d / "Armlet.raw", std::ios::trunc); }, "",
       "Failed to load raw file in \\Program Files\\Tessalo\\"},
      // Larger than the 32-bit address fields can describe (a sparse file,
      // refused before anything is read).
      {"image too large", [](const fs::path& d) { fs::resize_file(d / "Armlet.raw", uintmax_t{0x7FFFFFFC}); },
       "", "failed to allocate application memory"},
      {"image of 4n + 1 bytes", [](const fs::path& d) { std::ofstream(d / "Armlet.raw", std::ios::app) << 'x'; },
       "", "A 32 bit ptr is not 4 bytes aligned"},
      // Damaged images are refused before anything of them runs.
      {"truncated image",
       [](const fs::path& d) { fs::resize_file(d / "Armlet.raw", fs::file_size(d / "Armlet.raw") / 2 & ~uintmax_t{3}); },
       "", "Damaged raw file in \\Program Files\\Tessalo\\"},
      {"zeroed image",
       [](const fs::path& d) {
         const uintmax_t n = fs::file_size(d / "Armlet.raw");
         std::ofstream(d / "Armlet.raw", std::ios::binary | std::ios::trunc) << std::string(n, '\0');
       },
       "", "Damaged raw file in \\Program Files\\Tessalo\\"},
      {"random image",
       [](const fs::path& d) {
         std::string bytes(4096, '\0');
         uint32_t x = 1;
         for (char& c : bytes) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
         std::ofstream(d / "Armlet.raw", std::ios::binary | std::ios::trunc) << bytes;
       },
       "", "Damaged raw file in \\Program Files\\Tessalo\\"},
      // An empty archive is accepted; the first file a demo opens fails.
      {"empty archive", [](const fs::path& d) { std::ofstream(d / "Data.pak", std::ios::trunc); },
       " --run-demo 3", std::string("Files  : \t") + host::FilesStatusText(1)},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = DeviceCopy("report-root");
    c.arrange(root / kInstall);
    std::string errors;
    const int status = RunCommand(Quote(ARMLETHOST_PATH) + " --headless --frames 40 --root " +
                               Quote(root.string()) + c.extra, &errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("ERROR:"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
    if (std::string(c.report).rfind("Damaged", 0) == 0) {
      EXPECT_NE(errors.find("Armlet.raw is damaged"), std::string::npos) << errors;
    }
  }
}

}  // namespace
