#include "platform/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessalo-output-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t EntriesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  const fs::path target = dir_ / "out.txt";
  std::ofstream(target) << "old contents";
  platform::OutputFile file;
  ASSERT_TRUE(file.Open(target.string())) << file.error();
  std::fprintf(file.stream(), "line %d\n", 1);
  ASSERT_TRUE(file.Write("line 2\n", 7));
  EXPECT_EQ(Read(target), "old contents");  // untouched until the commit
  ASSERT_TRUE(file.Commit()) << file.error();
  EXPECT_EQ(Read(target), "line 1\nline 2\n");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOldOneAsItWas) {
  const fs::path target = dir_ / "keep.txt";
  std::ofstream(target) << "precious";
  {
    platform::OutputFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write("half", 4));
  }  // destroyed without a commit, as when a run fails
  EXPECT_EQ(Read(target), "precious");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(OutputFileTest, FailuresNameTheFileAndTheReason) {
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {(dir_ / "missing" / "x.png").string(), "No such file or directory"},
      {(dir_ / "plain" / "x.png").string(), "Not a directory"},
      {(dir_ / "folder").string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::WriteWholeFile(c.path, "x", 1, error)) << c.path;
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason);
  }
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceAndAFullOneFailsAtTheCommit) {
  struct stat info;
  if (stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full";
  platform::OutputFile full;
  ASSERT_TRUE(full.Open("/dev/full")) << full.error();
  std::fprintf(full.stream(), "%s\n", "more than nothing");
  EXPECT_FALSE(full.Commit());
  EXPECT_EQ(full.error(), "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));  // still the device, not replaced by a file

  std::string error;
  EXPECT_TRUE(platform::WriteWholeFile("/dev/null", "x", 1, error)) << error;
}

// A file written into an open folder goes there even when the folder's name
// is swapped for a link out between the open and the commit: the temporary
// file and the rename follow the descriptor, not the name.
TEST_F(OutputFileTest, AWriteIntoAnOpenFolderCannotBeRedirected) {
  fs::create_directories(dir_ / "install");
  fs::create_directories(dir_ / "outside");
  std::ofstream(dir_ / "outside" / "Tessalo.cfg") << "outside";
  platform::Folder folder;
  ASSERT_TRUE(platform::OpenFolder((dir_ / "install").string(), folder));
  platform::OutputFile file;
  ASSERT_TRUE(file.OpenIn(folder, "Tessalo.cfg", "install/Tessalo.cfg")) << file.error();
  platform::CloseFolder(folder);  // the file keeps its own
  fs::rename(dir_ / "install", dir_ / "moved");
  fs::create_directory_symlink(dir_ / "outside", dir_ / "install");
  ASSERT_TRUE(file.Write("settings", 8));
  ASSERT_TRUE(file.Commit()) << file.error();
  EXPECT_EQ(Read(dir_ / "moved" / "Tessalo.cfg"), "settings");
  EXPECT_EQ(Read(dir_ / "outside" / "Tessalo.cfg"), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outside"), {}), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "moved"), {}), 1);
}

// Only regular files with a temporary name of an accepted target are swept.
TEST_F(OutputFileTest, SweepRemovesOnlyStaleTemporariesOfTheGivenTargets) {
  const struct {
    const char* name;
    const char* target;  // TemporaryTarget; "" when it is no temporary name
    bool swept;
  } cases[] = {
      {".Tessalo.cfg.aZ09Qx", "Tessalo.cfg", true},
      {".Tessalo.cfg.aZ09Q", "", false},     // five letters
      {".Tessalo.cfg.aZ09Qx7", "", false},   // seven
      {".Tessalo.cfg.aZ-9Qx", "", false},    // not a letter or digit
      {"Tessalo.cfg.aZ09Qx", "", false},     // no leading dot
      {".Other.cfg.aZ09Qx", "Other.cfg", false},  // another target
      {"Tessalo.cfg", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TemporaryTarget(c.name), c.target) << c.name;
    std::ofstream(dir_ / c.name) << "x";
  }
  fs::create_directory(dir_ / ".Tessalo.cfg.folder");  // not a regular file
  fs::create_symlink(dir_ / "Tessalo.cfg", dir_ / ".Tessalo.cfg.linked");
  platform::Folder folder;
  ASSERT_TRUE(platform::OpenFolder(dir_.string(), folder));
  EXPECT_EQ(platform::SweepTemporaries(folder, [](const std::string& t) { return t == "Tessalo.cfg"; }), 1);
  platform::CloseFolder(folder);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.swept) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".Tessalo.cfg.folder"));
  EXPECT_TRUE(fs::is_symlink(dir_ / ".Tessalo.cfg.linked"));
}

}  // namespace
