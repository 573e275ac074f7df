// armlethost running the real "Armlet.raw" beside enginedemo: the same
// frames and the same files for the same scripted session, and the start-up
// reports of the program itself.
#include <gtest/gtest.h>

#include "demo/identity.h"
#include "host/command_line.h"
#include "formats/raw_trailer.h"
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
  const int x = tessalo::kMenuButtonCentres.at[15].x, y = tessalo::kMenuButtonCentres.at[15].y;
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
  std::string told = "";  // and the diagnostic line, which names the file
};

const std::string kInstallShown = "\\Program Files\\Tessalo\\";

// The image's code with a trailer that says it is for `machine`.
void RetagImage(const fs::path& install, uint32_t machine) {
  const fs::path image = install / "Armlet.raw";
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  bytes.resize(bytes.size() - formats::kRawTrailerBytes);
  const std::vector<uint8_t> file = formats::WithRawTrailer(bytes, machine);
  std::ofstream(image, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The other processor of the two the build makes images for.
constexpr uint32_t kOtherMachine =
    formats::kHostMachine == formats::kMachineArm ? formats::kMachineX86_64 : formats::kMachineArm;

TEST(RawProgram, StartUpReports) {
  const ReportCase cases[] = {
      {"image missing", [](const fs::path& d) { fs::remove(d / "Armlet.raw"); }, "",
       "Failed to load raw file in \\Program Files\\Tessalo\\",
       kInstallShown + "Armlet.raw: cannot be opened"},
      {"image missing and no archive",
       [](const fs::path& d) {
         fs::remove(d / "Armlet.raw");
         fs::remove(d / "Data.pak");
       },
       "", "Failed to load raw file in \\Program Files\\Tessalo\\"},
      {"archive missing", [](const fs::path& d) { fs::remove(d / "Data.pak"); }, "",
       "Failed to load pak file in \\Program Files\\Tessalo\\",
       kInstallShown + "Data.pak: cannot be opened"},
      {"empty image", [](const fs::path& d) { std::ofstream(d / "Armlet.raw", std::ios::trunc); }, "",
       "Failed to load raw file in \\Program Files\\Tessalo\\", kInstallShown + "Armlet.raw: empty"},
      // Larger than the 32-bit address fields can describe (a sparse file,
      // refused before anything is read).
      {"image too large", [](const fs::path& d) { fs::resize_file(d / "Armlet.raw", uintmax_t{0x7FFFFFFC}); },
       "", "failed to allocate application memory",
       kInstallShown + "Armlet.raw: with Data.pak "},
      // The report keeps the system's text; the line beside it names the file.
      {"image of 4n + 1 bytes", [](const fs::path& d) { std::ofstream(d / "Armlet.raw", std::ios::app) << 'x'; },
       "", "A 32 bit ptr is not 4 bytes aligned", "bytes long, not a multiple of 4"},
      // A whole image for the other processor would crash at its first
      // instruction: refused by name before it runs.
      {"image for another processor", [](const fs::path& d) { RetagImage(d, kOtherMachine); }, "",
       "Raw file for another processor in \\Program Files\\Tessalo\\",
       kInstallShown + "Armlet.raw: code for " + formats::MachineName(kOtherMachine) +
           "; this host runs " + formats::MachineName(formats::kHostMachine)},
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
       " --run-demo 3", std::string("Files  : \t") + formats::FilesStatusText(1)},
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
      EXPECT_NE(errors.find(kInstallShown + "Armlet.raw: damaged"), std::string::npos) << errors;
    }
    if (!c.told.empty()) {
      EXPECT_NE(errors.find(c.told), std::string::npos) << errors;
      if (c.told.rfind(kInstallShown, 0) != 0) {
        EXPECT_NE(errors.find(kInstallShown + "Armlet.raw: "), std::string::npos) << errors;
      }
    }
  }
}

// An image that faults, traps or never returns ends its run with a report
// that names the fault and where in the code it happened, exit status 1,
// and the outputs of the frames before it; the host is not taken down.
TEST(RawProgram, FaultingOrHungImageEndsWithAReport) {
  const struct {
    char selector;  // the first byte of Data.pak tells the probe what to do
    std::string report;
  } cases[] = {
      {'S', "SIGSEGV (invalid memory access) at code offset 0x"},
      {'R', "SIGSEGV (invalid memory access) at code offset 0x"},  // runaway recursion
      {'I', "SIGILL (illegal instruction) at code offset 0x"},
      {'T', "SIGTRAP (trap) at code offset 0x"},
#if defined(__x86_64__)
      {'F', "SIGFPE (arithmetic fault) at code offset 0x"},
      {'B', "SIGBUS (bus error) at code offset 0x"},
#endif
      {'L', "a call did not return within 1 s (hung), stopped at code offset 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.selector));
    const fs::path root = DeviceCopy(std::string("fault-root-") + c.selector);
    fs::copy_file(PROBE_FAULTS_RAW, root / kInstall / "Armlet.raw",
                  fs::copy_options::overwrite_existing);
    std::ofstream(root / kInstall / "Data.pak", std::ios::binary | std::ios::trunc) << c.selector;
    const fs::path hashes = root / "hashes.txt";
    std::string errors;
    const int status =
        RunCommand(Quote(ARMLETHOST_PATH) + " --headless --frames 40 --call-limit 1 --root " +
                       Quote(root.string()) + " --frame-hashes " + Quote(hashes.string()),
                   &errors);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(errors.find("ERROR:"), std::string::npos) << errors;
    EXPECT_NE(errors.find(kInstallShown + "Armlet.raw: " + c.report), std::string::npos) << errors;
    // The heading and the frames up to the one that went wrong (the third).
    std::ifstream in(hashes);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, 1 + 3) << errors;
  }
  // The same image asked for nothing wrong quits as usual.
  const fs::path root = DeviceCopy("fault-root-none");
  fs::copy_file(PROBE_FAULTS_RAW, root / kInstall / "Armlet.raw", fs::copy_options::overwrite_existing);
  std::ofstream(root / kInstall / "Data.pak", std::ios::binary | std::ios::trunc) << 'Q';
  std::string errors;
  EXPECT_EQ(RunCommand(Quote(ARMLETHOST_PATH) + " --headless --frames 40 --root " + Quote(root.string()),
                       &errors),
            0)
      << errors;
}

}  // namespace
