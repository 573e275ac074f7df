// enginedemo as a user starts it: headless, each test in its own device
// folder, judged by exit status, standard error and the files it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files/png_file.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Result {
  int status = -1;
  std::string out, err;
};

struct Device : ::testing::Test {
  fs::path root, work;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work = fs::path(::testing::TempDir()) /
           ("program_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(work);
    root = work / "device";
    fs::create_directories(root / "Program Files" / "Tessalo");
    WriteText(root / "registry.txt", "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n");
    fs::copy_file(DEVICE_PAK_PATH, Pak());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work);
  }
  fs::path Pak() const { return root / "Program Files" / "Tessalo" / "Data.pak"; }
  fs::path Settings() const { return root / "Program Files" / "Tessalo" / "Tessalo.cfg"; }

  pid_t Spawn(std::vector<std::string> args, bool withRoot, const std::string& tag,
              bool keepDisplay = false) {
    args.insert(args.begin(), ENGINEDEMO_PATH);
    if (withRoot) {
      args.push_back("--root");
      args.push_back(root.string());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (!keepDisplay && (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0))
        continue;
      env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (work / (tag + ".out")).string(), err = (work / (tag + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  Result Wait(pid_t pid, const std::string& tag) {
    Result r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(work / (tag + ".out"));
    r.err = ReadText(work / (tag + ".err"));
    return r;
  }
  Result Run(std::vector<std::string> args, bool withRoot = true) {
    static int n = 0;
    const std::string tag = "run" + std::to_string(++n);
    return Wait(Spawn(std::move(args), withRoot, tag), tag);
  }
};

TEST_F(Device, HeadlessFramesEndWithStatusZero) {
  const Result r = Run({"--headless", "--frames", "5", "--stats"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("timed 4 frames in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" fps), mean "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("worst"), std::string::npos) << r.out;
}

TEST_F(Device, WithoutADisplayTheProgramChoosesHeadlessAndSaysSo) {
  const Result r = Run({"--frames", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
}

TEST_F(Device, ADisplayThatCannotBeOpenedIsSaidAndWindowMakesItAFailure) {
  const char* saved = std::getenv("DISPLAY");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("DISPLAY", ":9731", 1);  // no server there
  unsetenv("SDL_VIDEODRIVER");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the display libraries keep caches
  const Result fallback = Wait(Spawn({"--frames", "2"}, true, "fallback", true), "fallback");
  const Result window = Wait(Spawn({"--frames", "2", "--window"}, true, "window", true), "window");
  if (saved != nullptr) setenv("DISPLAY", previous.c_str(), 1); else unsetenv("DISPLAY");
  EXPECT_EQ(fallback.status, 0) << fallback.err;
  EXPECT_NE(fallback.err.find("cannot open display \":9731\": "), std::string::npos) << fallback.err;
  EXPECT_NE(fallback.err.find("; running headless"), std::string::npos) << fallback.err;
  EXPECT_EQ(window.status, 3) << "the display's own status, for scripts to fall back on\n" << window.err;
  EXPECT_NE(window.err.find("cannot open display \":9731\": "), std::string::npos) << window.err;
  EXPECT_EQ(window.err.find("running headless"), std::string::npos) << window.err;
}

TEST_F(Device, EmptyOrMissingDataPakIsReportedWithTheInstallFolder) {
  const std::string text = "ERROR:\nFailed to load pak file in \\Program Files\\Tessalo\\\n";
  std::ofstream(Pak(), std::ios::trunc).close();
  Result r = Run({"--headless", "--frames", "5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
  fs::remove(Pak());
  r = Run({"--headless", "--frames", "5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Settings())) << "settings are not touched after a failed load";
}

TEST_F(Device, WithoutTheRegistryTheInstallFolderIsTheRoot) {
  fs::remove(root / "registry.txt");
  Result r = Run({"--headless", "--frames", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Failed to load pak file in \\\n"), std::string::npos) << r.err;
  fs::copy_file(DEVICE_PAK_PATH, root / "Data.pak");
  r = Run({"--headless", "--frames", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Device, BadCommandLinesEndWithStatusTwoAndAUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--frames"}, {"--frames", "-1"}, {"--display-mode", "3"},
      {"--run-demo", "17"}, {"--every", "2"}, {"--scale", "x"},
      {"--fps", "0"}, {"--fps", "1001"}, {"--fps", "30", "--uncapped"},
      {"--headless", "--window"}, {"--frames=x"}, {"--headless=yes"}, {"--frames="},
  };
  for (const auto& args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: enginedemo"), std::string::npos) << r.err;
  }
  // An input script that cannot be read is no misuse of the options: the
  // message alone, without the usage text.
  for (const char* script : {"/nonexistent", "/tmp"}) {
    const Result r = Run({"--input", script});
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_NE(r.err.find(script), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  }
  // --option=value is --option value.
  const Result attached = Run({"--headless", "--frames=3", "--stats"});
  EXPECT_EQ(attached.status, 0) << attached.err;
  EXPECT_NE(attached.out.find("timed 2 frames in "), std::string::npos) << attached.out;
  const Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: enginedemo", 0), 0u);
  const Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("enginedemo ", 0), 0u);
}

TEST_F(Device, MalformedInputScriptStopsBeforeTheFirstFrame) {
  WriteText(work / "bad.txt", "# fine\n1 tap 10 10\n2 swipe 3\n");
  const Result r = Run({"--headless", "--input", (work / "bad.txt").string(), "--shot",
                        (work / "never.png").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3: unknown event 'swipe'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("usage:"), std::string::npos) << "the line's fault, not the options'\n" << r.err;
  EXPECT_FALSE(fs::exists(work / "never.png"));
}

TEST_F(Device, ShotsAreUprightPngsInEveryDisplayMode) {
  for (const char* mode : {"0", "1", "2"}) {
    const fs::path shot = work / (std::string("mode") + mode + ".png");
    const fs::path shots = work / (std::string("shots") + mode);
    const Result r = Run({"--headless", "--frames", "6", "--display-mode", mode, "--shot",
                          shot.string(), "--shots", shots.string(), "--every", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadPng(shot.string(), pixels, w, h)) << mode;
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    for (const char* name : {"frame-00002.png", "frame-00004.png", "frame-00006.png"})
      EXPECT_TRUE(fs::exists(shots / name)) << mode << name;
    EXPECT_FALSE(fs::exists(shots / "frame-00003.png"));
  }
}

TEST_F(Device, RunDemoTapsTheButtonCentreOnTheSecondFrame) {
  struct Case {
    const char* button;
    const char* down;
  } cases[] = {{"0", "1 down 66 84\n2 up\n"},
               {"7", "1 down 66 245\n2 up\n"},
               {"8", "1 down 172 84\n2 up\n"},
               {"15", "1 down 172 245\n2 up\n"},
               {"16", "1 down 120 278\n2 up\n"}};
  for (const Case& c : cases) {
    const fs::path record = work / (std::string("record") + c.button + ".txt");
    const Result r = Run({"--headless", "--run-demo", c.button, "--frames", "3", "--display-mode",
                          "2", "--record", record.string()});
    // Whether the demo starts well is the demo's business; the tap is ours.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    EXPECT_NE(ReadText(record).find(c.down), std::string::npos) << ReadText(record);
  }
}

TEST_F(Device, RecordThenReplayShowsTheSameFrames) {
  const fs::path script = work / "session.txt";
  // The tap hits no button, so the run stays in the menu whatever the data.
  WriteText(script, "0 tick 20\n1 tap 10 300\n3 key 38\n4 move 5 5\n5 tick 55\n7 quit\n");
  const fs::path record = work / "record.txt";
  const Result first = Run({"--headless", "--input", script.string(), "--record", record.string(),
                            "--shots", (work / "a").string()});
  EXPECT_EQ(first.status, 0) << first.err;
  const std::string recorded = ReadText(record);
  for (const char* line : {"\n1 down 10 300\n", "\n2 up\n", "\n3 keydown 38\n", "\n4 keyup 38\n",
                           "\n4 move 5 5\n", "\n1 tick 20\n", "\n5 tick 55\n", "\n7 quit\n"})
    EXPECT_NE(recorded.find(line), std::string::npos) << line << recorded;
  const fs::path again = work / "again.txt";
  const Result replay = Run({"--headless", "--input", record.string(), "--record", again.string(),
                             "--tick-ms", "3", "--shots", (work / "b").string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
  // The replay's own record matches line for line (after the heading).
  auto body = [](const std::string& s) { return s.substr(s.find('\n') + 1); };
  EXPECT_EQ(body(ReadText(again)), body(recorded));
  for (int frame = 1; frame <= 7; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    EXPECT_EQ(ReadText(work / "a" / name), ReadText(work / "b" / name)) << name;
  }
}

TEST_F(Device, TickStepAndRealClock) {
  const fs::path fixed = work / "fixed.txt", real = work / "real.txt";
  Result r = Run({"--headless", "--frames", "4", "--tick-ms", "25", "--record", fixed.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = ReadText(fixed);
  EXPECT_NE(text.find("\n1 tick 25\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n2 tick"), std::string::npos) << "the step is written when it changes";
  // The real clock records the time each frame took, which differs from the
  // default fixed step's single line unless three frames in a row took
  // exactly that step (one frame alone may, on a loaded machine).
  const fs::path usual = work / "usual.txt";
  r = Run({"--headless", "--frames", "4", "--record", usual.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run({"--headless", "--frames", "4", "--real-clock", "--record", real.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadText(real).find(" tick "), std::string::npos) << ReadText(real);
  EXPECT_NE(ReadText(real), ReadText(usual));
}

TEST_F(Device, SettingsFileIsLeftAloneWhenNotDirty) {
  std::string stored(268, '\0');
  stored[0] = 1;  // a stored dirty byte is forced to 0 on load, so nothing is saved
  stored[1] = 65;
  WriteText(Settings(), stored);
  const Result r = Run({"--headless", "--frames", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(Settings()), stored);
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the spawned instance holds the folder's lock.
bool WaitForLock(const fs::path& root) {
  for (int i = 0; i < 500 && ReadText(root / "instance.lock").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !ReadText(root / "instance.lock").empty();
}

TEST_F(Device, HeadlessSecondStartOnTheSameFolderFailsAndRunsNothing) {
  const pid_t first = Spawn({"--headless"}, true, "first");  // runs until stopped
  ASSERT_TRUE(WaitForLock(root));
  const fs::path hashes = work / "second.txt";
  const Result second = Run({"--headless", "--frames", "3", "--shot", (work / "s.png").string(),
                             "--frame-hashes", hashes.string()});
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_NE(second.err.find("is in use by another instance"), std::string::npos) << second.err;
  EXPECT_FALSE(fs::exists(work / "s.png")) << "the second start ran no frame";
  EXPECT_FALSE(fs::exists(hashes)) << "nor left a file behind";
  kill(first, SIGKILL);
  Wait(first, "first");
  // With the first gone the folder is free again.
  const Result again = Run({"--headless", "--frames", "2", "--frame-hashes", hashes.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(LineCount(ReadText(hashes)), 3u) << "the heading and two frames";
}

// Every file the run writes, and every way its writing can fail: one message
// naming the file and the reason, and exit status 1.
TEST_F(Device, AnOutputThatCannotBeWrittenIsSaidAndEndsWithStatusOne) {
  WriteText(work / "plain", "a file, not a folder");
  const std::string asFolder = (work / "plain" / "out").string();
  const std::string missing = (work / "missing" / "out").string();
  const std::string readOnly = (work / "ro" / "out").string();
  fs::create_directories(work / "ro");
  fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const bool rootUser = geteuid() == 0;  // root writes into read-only folders
  for (const char* option : {"--shot", "--frame-hashes", "--record"}) {
    for (const std::string& path : {asFolder, std::string("/dev/full"), missing, readOnly}) {
      if (path == readOnly && rootUser) continue;
      const Result r = Run({"--headless", "--frames", "4", option, path});
      EXPECT_EQ(r.status, 1) << option << " " << path << "\n" << r.err;
      EXPECT_NE(r.err.find("cannot write " + path + ": "), std::string::npos)
          << option << " " << path << "\n" << r.err;
    }
  }
  fs::permissions(work / "ro", fs::perms::owner_all);
  // A --shots folder that cannot be made: the same message before any frame.
  for (const std::string& path : {asFolder, std::string("/dev/full")}) {
    const Result r = Run({"--headless", "--frames", "4", "--shots", path});
    EXPECT_EQ(r.status, 1) << path << "\n" << r.err;
    EXPECT_NE(r.err.find("cannot write " + path + ": "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  }
  // A --shots frame that cannot be written: said once, and the run still completes.
  const fs::path shots = work / "shots", hashes = work / "hashes.txt";
  fs::create_directories(shots / "frame-00002.png");
  const Result r = Run({"--headless", "--frames", "4", "--shots", shots.string(),
                        "--frame-hashes", hashes.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string said = "cannot write " + (shots / "frame-00002.png").string() + ": ";
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << r.err;
  EXPECT_TRUE(fs::exists(shots / "frame-00001.png"));
  EXPECT_EQ(LineCount(ReadText(hashes)), 5u) << "the heading and four frames";
}

TEST_F(Device, SignalsEndTheRunAsAQuitWithEveryOutputWritten) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string tag = "signal" + std::to_string(signal);
    const fs::path shot = work / (tag + ".png"), record = work / (tag + ".txt");
    const pid_t pid = Spawn({"--headless", "--shot", shot.string(), "--record", record.string()},
                            true, tag);
    ASSERT_TRUE(WaitForLock(root));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some frames run
    kill(pid, signal);
    const Result r = Wait(pid, tag);
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.err.find("runs until the program quits or is interrupted"), std::string::npos)
        << r.err;
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(platform::ReadPng(shot.string(), pixels, w, h)) << tag;
    // The record ends with the quit, and replays to the same last picture.
    const std::string text = ReadText(record);
    ASSERT_NE(text.find(" quit\n"), std::string::npos) << text;
    const fs::path replayShot = work / (tag + "-replay.png");
    const Result replay = Run({"--headless", "--input", record.string(), "--shot",
                               replayShot.string()});
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(ReadText(replayShot), ReadText(shot)) << tag;
    fs::remove(root / "instance.lock");
  }
}

// The second Ctrl-C does not wait for the run to wind down, and leaves
// none of the hidden temporaries the outputs were being written under. Two
// signals of one kind sent together may arrive as one (the run then winds
// down and writes its outputs, which must leave no temporary either), so the
// pair is sent again with gaps that double until one run has been ended by
// the second; on a machine too busy for any gap to separate them, the last
// tries send SIGINT and then SIGTERM, which the kernel never merges.
TEST_F(Device, ASecondSignalEndsAtOnceAndLeavesNoTemporary) {
  const fs::path out = work / "out";
  bool endedBySecond = false;
  constexpr int kAttempts = 14;
  for (int attempt = 0; attempt < kAttempts && !endedBySecond; ++attempt) {
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove(root / "instance.lock");
    const pid_t pid = Spawn({"--headless", "--frame-hashes", (out / "h.txt").string(), "--shot",
                             (out / "s.png").string()},
                            true, "twice");
    ASSERT_TRUE(WaitForLock(root));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // frame hashes being written
    size_t during = 0;
    for (const auto& entry : fs::directory_iterator(out)) during += entry.is_regular_file();
    EXPECT_EQ(during, 2u) << "both outputs under temporary names while the run goes on";
    const bool mixed = attempt >= kAttempts - 2;
    kill(pid, SIGINT);
    if (!mixed && attempt > 0) std::this_thread::sleep_for(std::chrono::microseconds(50 << attempt));
    kill(pid, mixed ? SIGTERM : SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    endedBySecond = WIFSIGNALED(status) && WTERMSIG(status) == (mixed ? SIGTERM : SIGINT);
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name[0], '.') << "a temporary left behind: " << name;
    }
  }
  EXPECT_TRUE(endedBySecond) << "no run was ended by the second signal";
}

}  // namespace
