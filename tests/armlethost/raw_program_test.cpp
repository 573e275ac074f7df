// armlethost running the real "Armlet.raw" beside enginedemo: the same
// frames and the same files for the same scripted session, and the start-up
// reports of the program itself.
#include <gtest/gtest.h>

#include "host/report.h"
#include "tests/armlethost/program_runner.h"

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

TEST(RawProgram, SameFramesAndFilesAsEngineDemo) {
  ASSERT_TRUE(fs::exists(fs::path(DEVICE_DIR) / kInstall / "Armlet.raw"));
  const fs::path script = WriteScript("menu_and_demos.txt", MenuAndDemosScript(3, 10));
  std::map<std::string, std::string> shots[2], trees[2];
  std::string errors[2];
  const char* programs[2] = {ENGINEDEMO_PATH, ARMLETHOST_PATH};
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "enginedemo" : "armlethost";
    const fs::path root = DeviceCopy("same-" + name + "-root");
    const fs::path shotDir = FreshDir(kWork, "same-" + name + "-shots");
    EXPECT_EQ(RunCommand(DeviceRun(programs[i], root, script, shotDir, kScriptFrames), &errors[i]), 0)
        << name << ": " << errors[i];
    shots[i] = ShotHashes(shotDir);
    trees[i] = Tree(root);
  }
  EXPECT_EQ(shots[0].size(), static_cast<size_t>(kScriptFrames)) << "one shot per armlet call";
  EXPECT_EQ(shots[0], shots[1]);
  EXPECT_EQ(trees[0], trees[1]);
  EXPECT_EQ(errors[0], errors[1]);
  // The session really showed different pictures (menu and two demos).
  std::map<std::string, int> distinct;
  for (const auto& [frame, hash] : shots[0]) ++distinct[hash];
  EXPECT_GT(distinct.size(), 10u);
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
      {"image of 4n + 1 bytes", [](const fs::path& d) { std::ofstream(d / "Armlet.raw", std::ios::app) << 'x'; },
       "", "A 32 bit ptr is not 4 bytes aligned"},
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
  }
}

}  // namespace
