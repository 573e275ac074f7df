// A demo that cannot start ends the program as a failure the user is told
// about: the error report names the file, and the exit status is 1.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "program_support.h"

namespace fs = std::filesystem;

namespace app_test {
namespace {

class LoadFailure : public AppProgram {};

// The archive is whole (pak verify accepts it), but its Wood.tga is RLE
// coded (image type 10), which the TGA loader refuses.
TEST_F(LoadFailure, RleWoodEndsDemo7WithTheReport) {
  RebuildData([](const fs::path& data) {
    const fs::path wood = data / "Tga24" / "Wood.tga";
    std::vector<char> bytes;
    {
      std::ifstream in(wood, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 18u);
    bytes[2] = 10;
    std::ofstream(wood, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  });
  // The menu draws its frames, the tap on "Demo 7" starts the slot, and the
  // program ends there, long before the 40 frames asked for.
  const fs::path hashes = InstallDir().parent_path().parent_path().parent_path() / "hashes.txt";
  EXPECT_EQ(Run("", 40, "--run-demo 7 --frame-hashes \"" + hashes.string() + "\""), 1)
      << errors();
  std::ifstream lines(hashes);
  int frames = 0;
  for (std::string line; std::getline(lines, line);) ++frames;
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 40);
  EXPECT_NE(errors().find("failed to start demo, cannot load Tga24/Wood.tga"), std::string::npos)
      << errors();
  EXPECT_NE(errors().find("Files  : \tok"), std::string::npos) << errors();
}

}  // namespace
}  // namespace app_test

namespace app_test {
namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Links in the device folder that lead out of it are not followed: the
// files outside keep their bytes, and what could not be written is said.
class LinkedOut : public AppProgram {
 protected:
  fs::path Outside() const { return InstallDir().parent_path().parent_path().parent_path() / "outside.txt"; }
};

TEST_F(LinkedOut, SettingsLinkIsNotWrittenThrough) {
  std::ofstream(Outside()) << "keep me";
  fs::create_symlink(Outside(), SettingsFile());
  // "Cfg. Keys", row 0 gets key 65, "Save & Exit".
  const std::string script = "2 tap 172 245\n6 tap 10 105\n8 key 65\n16 tap 120 280\n";
  EXPECT_EQ(Run(script, 24), 1) << errors();
  EXPECT_NE(errors().find("Tessalo.cfg: not a regular file inside the device folder"), std::string::npos)
      << errors();
  EXPECT_EQ(ReadAll(Outside()), "keep me");
  EXPECT_TRUE(fs::is_symlink(SettingsFile()));
}

// A FIFO under the settings name is neither read (defaults) nor written
// through (the save would wait for a reader): the save fails and says so.
TEST_F(LinkedOut, SettingsFifoIsNotWaitedOn) {
  fs::create_directories(InstallDir());
  ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0644), 0);
  const std::string script = "2 tap 172 245\n6 tap 10 105\n8 key 65\n16 tap 120 280\n";
  EXPECT_EQ(Run(script, 24), 1) << errors();
  EXPECT_NE(errors().find("Tessalo.cfg: not a regular file inside the device folder"), std::string::npos)
      << errors();
}

// Whatever lies under the lock's name that is not a plain file of the
// device folder (a link out, a file hard-linked from outside, a FIFO, a
// folder) is neither opened through nor written: the lock cannot be made,
// which is said, and a headless run does not start, as when the folder is
// in use. The outside file keeps its bytes.
TEST_F(LinkedOut, AnOddInstanceLockIsRefusedAndSaid) {
  const fs::path lock = InstallDir().parent_path().parent_path() / "instance.lock";
  const struct {
    const char* name;
    void (*make)(const fs::path& lock, const fs::path& outside);
    const char* why;
  } cases[] = {
      {"a link out", [](const fs::path& l, const fs::path& o) { fs::create_symlink(o, l); }, "it is a link"},
      {"a hard link", [](const fs::path& l, const fs::path& o) { fs::create_hard_link(o, l); },
       "the file has another name too (a hard link)"},
      {"a FIFO", [](const fs::path& l, const fs::path&) { ASSERT_EQ(mkfifo(l.c_str(), 0644), 0); },
       "not a regular file"},
      {"a folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }, "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Outside()) << "keep me";
    fs::remove(lock);
    c.make(lock, Outside());
    EXPECT_EQ(Run("", 3), 1) << errors();
    EXPECT_NE(errors().find("cannot lock the device folder with " + lock.string() + ": " + c.why),
              std::string::npos)
        << errors();
    EXPECT_NE(errors().find("; not run"), std::string::npos) << errors();
    EXPECT_FALSE(fs::exists(ShotsDir().parent_path() / "last.png")) << "no frame ran";
    EXPECT_EQ(ReadAll(Outside()), "keep me");
    EXPECT_TRUE(fs::exists(fs::symlink_status(lock)));
    fs::remove(lock);
    fs::remove(Outside());
  }
}

// A device folder the program may not write into: no lock can be made,
// which is said, and the headless run does not start.
TEST_F(LinkedOut, AReadOnlyDeviceFolderIsSaidAndNotRun) {
  const fs::path root = InstallDir().parent_path().parent_path();
  ASSERT_TRUE(RunUnprivileged());
  fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(Run("", 3), 1) << errors();
  EXPECT_NE(errors().find("cannot lock the device folder with " + (root / "instance.lock").string() +
                          ": Permission denied; not run"),
            std::string::npos)
      << errors();
  EXPECT_FALSE(fs::exists(ShotsDir().parent_path() / "last.png")) << "no frame ran";
  fs::permissions(root, fs::perms::owner_write, fs::perm_options::add);
}

// A registry that cannot be read (a FIFO, not waited on; one the user may
// not read) is said as such, and the start ends there: the install folder
// is unknown, so no data load is tried and no report names a folder that
// was never meant.
TEST_F(LinkedOut, AnUnreadableRegistryIsNamedNotTakenForAMissingPak) {
  const fs::path registry = InstallDir().parent_path().parent_path() / "registry.txt";
  const std::string text = ReadAll(registry);
  fs::remove(registry);
  ASSERT_EQ(mkfifo(registry.c_str(), 0644), 0);
  EXPECT_EQ(Run("", 3), 1) << errors();
  EXPECT_NE(errors().find("registry.txt is not a regular file"), std::string::npos) << errors();
  EXPECT_NE(errors().find("the registry cannot be read"), std::string::npos) << errors();
  EXPECT_EQ(errors().find("Failed to load pak file"), std::string::npos) << errors();
  fs::remove(registry);
  std::ofstream(registry) << text;
  fs::permissions(registry, fs::perms::none);
  ASSERT_TRUE(RunUnprivileged());
  EXPECT_EQ(Run("", 3), 1) << errors();
  EXPECT_NE(errors().find("cannot read " + registry.string() + ": Permission denied"), std::string::npos)
      << errors();
  EXPECT_EQ(errors().find("Failed to load pak file"), std::string::npos) << errors();
  fs::permissions(registry, fs::perms::owner_all);
}

// A settings file that is there but cannot be read is said and kept: the
// run uses the defaults, and its save does not replace the user's keys
// with them (the run then ends with status 1, the save not made).
TEST_F(LinkedOut, AnUnreadableSettingsFileIsKeptNotOverwritten) {
  fs::create_directories(InstallDir());
  const std::string stored(268, '\x07');
  std::ofstream(SettingsFile(), std::ios::binary) << stored;
  ASSERT_TRUE(RunUnprivileged());
  fs::permissions(SettingsFile(), fs::perms::owner_write);
  // The key screen's taps change a key, so the run saves at its end.
  const std::string script = "2 tap 172 245\n6 tap 10 105\n8 key 65\n16 tap 120 280\n";
  EXPECT_EQ(Run(script, 24), 1) << errors();
  EXPECT_NE(errors().find("cannot read " + SettingsFile().string() + ": Permission denied"), std::string::npos)
      << errors();
  EXPECT_NE(errors().find("is kept as it is"), std::string::npos) << errors();
  EXPECT_TRUE(LastShot().valid());
  fs::permissions(SettingsFile(), fs::perms::owner_all);
  EXPECT_EQ(ReadAll(SettingsFile()), stored);
}

// What a killed save left (".Tessalo.cfg.XXXXXX" beside the settings) goes
// at the next start; names that only look like it stay.
TEST_F(LinkedOut, StaleSettingsTemporariesAreSweptAtTheNextStart) {
  fs::create_directories(InstallDir());
  const fs::path stale = InstallDir() / ".Tessalo.cfg.k1LLed", other = InstallDir() / ".Tessalo.cfg.notours";
  const fs::path pak = InstallDir() / ".Data.pak.appmgr-new.Q1w2E3";
  for (const fs::path& p : {stale, other, pak}) std::ofstream(p) << "left";
  EXPECT_EQ(Run("", 3), 0) << errors();
  EXPECT_TRUE(LastShot().valid());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(pak)) << "appmgr's, not the program's";
  EXPECT_FALSE(fs::exists(InstallDir().parent_path().parent_path() / "instance.lock")) << "released";
}

}  // namespace
}  // namespace app_test
