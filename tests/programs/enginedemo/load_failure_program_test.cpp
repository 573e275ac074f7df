// A demo that cannot start ends the program as a failure the user is told
// about: the error report names the file, and the exit status is 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(LinkedOut, InstanceLockLinkIsNotOpened) {
  std::ofstream(Outside()) << "keep me";
  const fs::path lock = InstallDir().parent_path().parent_path() / "instance.lock";
  fs::remove(lock);
  fs::create_symlink(Outside(), lock);
  // The program runs without the lock it cannot take; the file stays.
  EXPECT_EQ(Run("", 3), 0) << errors();
  EXPECT_TRUE(LastShot().valid());
  EXPECT_EQ(ReadAll(Outside()), "keep me");
  EXPECT_TRUE(fs::is_symlink(lock));
}

// A registry that is a FIFO is not waited on: the start says so and fails
// as without a registry value, instead of hanging before any window.
TEST_F(LinkedOut, RegistryFifoIsNamedNotWaitedOn) {
  const fs::path registry = InstallDir().parent_path().parent_path() / "registry.txt";
  fs::remove(registry);
  ASSERT_EQ(mkfifo(registry.c_str(), 0644), 0);
  EXPECT_EQ(Run("", 3), 1) << errors();
  EXPECT_NE(errors().find("registry.txt is not a regular file"), std::string::npos) << errors();
  EXPECT_NE(errors().find("Failed to load pak file in \\"), std::string::npos) << errors();
}

}  // namespace
}  // namespace app_test
