// enginedemo --frame-hashes: one line per frame shown, "CALLS HASH", whose
// hash is that of the very picture --shots writes for the same frame. The
// cross-processor comparison (compare_frames.sh) rests on these lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/machine/machine_platform.h"
#include "platform/files/png_file.h"

namespace fs = std::filesystem;

namespace {

struct FrameHashes : ::testing::Test {
  fs::path work;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work = fs::path(WORK_DIR) / (std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work);
  }

  // A private copy of the build's device folder (a run takes its lock and
  // may write its settings there).
  fs::path Device(const std::string& name) {
    const fs::path root = work / name;
    fs::copy(DEVICE_DIR, root, fs::copy_options::recursive);
    fs::remove(root / "instance.lock");
    return root;
  }

  // Runs enginedemo headless on its own device folder; the exit status.
  int Run(const std::string& name, const std::string& args) {
    const fs::path root = Device(name);
    const std::string command = std::string("\"") + ENGINEDEMO_PATH + "\" --headless --root \"" +
                                root.string() + "\" " + args + " >\"" +
                                (work / (name + ".out")).string() + "\" 2>\"" +
                                (work / (name + ".err")).string() + "\"";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Err(const std::string& name) { return ReadText(work / (name + ".err")); }

  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The hash lines of a file, by call count; false on a malformed line.
  static bool Parse(const fs::path& path, std::map<uint32_t, std::string>& out) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      unsigned calls = 0;
      char hash[17] = {};
      if (std::sscanf(line.c_str(), "%u %16[0-9a-f]", &calls, hash) != 2 ||
          std::string(hash).size() != 16 || !out.emplace(calls, hash).second)
        return false;
    }
    return true;
  }
};

TEST(PictureHash, IsFnv1a64OverEachPixelLowByteFirst) {
  EXPECT_EQ(platform::PictureHash({}), 0xCBF29CE484222325ull);  // nothing hashed: the basis
  EXPECT_EQ(platform::PictureHash({0x1234}), 0x07EE9E07B4B1C883ull);
  // Byte order matters: the swapped pixel is another picture.
  EXPECT_NE(platform::PictureHash({0x3412}), platform::PictureHash({0x1234}));
  EXPECT_NE(platform::PictureHash({0, 1}), platform::PictureHash({1, 0}));
}

TEST_F(FrameHashes, EveryFrameShownHasTheHashOfItsShot) {
  const fs::path shots = work / "shots", hashes = work / "hashes.txt";
  ASSERT_EQ(Run("a", "--run-demo 2 --frames 12 --shots \"" + shots.string() +
                         "\" --frame-hashes \"" + hashes.string() + "\""),
            0)
      << Err("a");
  const std::string text = ReadText(hashes);
  ASSERT_EQ(text.rfind("# frame hashes: CALLS FNV-1a-64", 0), 0u) << text;
  std::map<uint32_t, std::string> lines;
  ASSERT_TRUE(Parse(hashes, lines)) << text;
  // The run stops after 12 calls; every call after which a picture was shown
  // has its line, numbered as the shot of the same frame.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.rbegin()->first, 12u);
  size_t shotCount = 0;
  for (const auto& entry : fs::directory_iterator(shots)) {
    (void)entry;
    ++shotCount;
  }
  EXPECT_EQ(shotCount, lines.size());
  std::string previous;
  int changes = 0;
  for (const auto& [calls, hash] : lines) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05u.png", calls);
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::ReadPng((shots / name).string(), pixels, width, height)) << name;
    ASSERT_EQ(width * height, 240 * 320);
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx",
                  static_cast<unsigned long long>(platform::PictureHash(pixels)));
    EXPECT_EQ(hash, expected) << name;
    if (hash != previous) ++changes;
    previous = hash;
  }
  EXPECT_GE(changes, 3) << "the menu turns its logo and the demo starts: the pictures change";
}

TEST_F(FrameHashes, RunsAlikeGiveTheSameLinesAndAnotherDemoOthers) {
  const fs::path one = work / "one.txt", two = work / "two.txt", other = work / "other.txt";
  ASSERT_EQ(Run("one", "--run-demo 10 --frames 40 --frame-hashes \"" + one.string() + "\""), 0);
  ASSERT_EQ(Run("two", "--run-demo 10 --frames 40 --frame-hashes \"" + two.string() + "\""), 0);
  ASSERT_EQ(Run("other", "--run-demo 9 --frames 40 --frame-hashes \"" + other.string() + "\""), 0);
  std::map<uint32_t, std::string> a, b, c;
  ASSERT_TRUE(Parse(one, a) && Parse(two, b) && Parse(other, c));
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), c.size());
  EXPECT_EQ(a.begin()->second, c.begin()->second) << "both start on the same menu";
  EXPECT_NE(a.rbegin()->second, c.rbegin()->second);
}

TEST_F(FrameHashes, AnUnwritableFileStopsTheRunBeforeItStarts) {
  const fs::path hashes = work / "no-such-folder" / "hashes.txt";
  EXPECT_EQ(Run("bad", "--frames 5 --frame-hashes \"" + hashes.string() + "\""), 1);
  EXPECT_NE(Err("bad").find("cannot write " + hashes.string() + ": "), std::string::npos)
      << Err("bad");
  EXPECT_FALSE(fs::exists(hashes));
}

}  // namespace
