// The launcher's desktop on this machine: the device folder's registry file
// with key names in any letter case, the current folder, and programs
// started without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "setup/desktop_services.h"
#include "tests/programs/program_runner.h"

namespace {

namespace fs = std::filesystem;
using setup::FolderDesktop;

const fs::path kWork = fs::path(WORK_DIR) / "desktop";

fs::path RootWithRegistry(const std::string& name, const std::string& registry) {
  const fs::path root = program_test::FreshDir(kWork, name);
  std::ofstream(root / "registry.txt") << registry;
  return root;
}

TEST(FolderDesktop, RegistryKeysInAnyLetterCase) {
  const fs::path root = RootWithRegistry(
      "case", "HKEY_LOCAL_MACHINE\\SOFTWARE\\microsoft\\WINDOWS\\CurrentVersion\\App Paths\\ceappmgr.EXE=/opt/m\n");
  FolderDesktop d(root.string());
  setup::RegKey key = nullptr;
  ASSERT_EQ(d.RegOpenKeyA(setup::HKEY_LOCAL_MACHINE, setup::kManagerKey, key), 0);
  char buffer[1024];
  long bytes = sizeof buffer;
  ASSERT_EQ(d.RegQueryValueA(key, nullptr, buffer, bytes), 0);
  EXPECT_STREQ(buffer, "/opt/m");
  EXPECT_EQ(bytes, 7);
  bytes = 6;
  EXPECT_EQ(d.RegQueryValueA(key, nullptr, buffer, bytes), setup::ERROR_MORE_DATA);
  EXPECT_EQ(bytes, 7);
  d.RegCloseKey(key);
}

TEST(FolderDesktop, MissingRegistryOrKeyIsAFailedOpen) {
  const fs::path empty = program_test::FreshDir(kWork, "no-registry");
  const fs::path other = RootWithRegistry("other-key", "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n");
  for (const fs::path& root : {empty, other}) {
    FolderDesktop d(root.string());
    setup::RegKey key = nullptr;
    EXPECT_NE(d.RegOpenKeyA(setup::HKEY_LOCAL_MACHINE, setup::kManagerKey, key), 0) << root;
    EXPECT_EQ(key, nullptr);
  }
}

// A registry that is there and cannot be read starts nothing either, and is
// said as such rather than taken for a missing key.
TEST(FolderDesktop, AnUnreadableRegistryIsSaid) {
  const fs::path root = program_test::FreshDir(kWork, "fifo-registry");
  ASSERT_EQ(mkfifo((root / "registry.txt").c_str(), 0644), 0);
  FolderDesktop d(root.string());
  setup::RegKey key = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_NE(d.RegOpenKeyA(setup::HKEY_LOCAL_MACHINE, setup::kManagerKey, key), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("setuplauncher: " + root.string() +
                                                         "/registry.txt is not a regular file"),
            std::string::npos);
  EXPECT_EQ(key, nullptr);
}

TEST(FolderDesktop, CurrentFolder) {
  FolderDesktop d(".");
  char buffer[512];
  const uint32_t n = d.GetCurrentDirectoryA(sizeof buffer, buffer);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(buffer, n), fs::current_path().string());
  char small[2];
  EXPECT_EQ(d.GetCurrentDirectoryA(sizeof small, small), n + 1) << "the size it needs";
}

// The program gets its arguments as the desktop splits the line; nothing in
// them is run by a shell.
TEST(FolderDesktop, StartsProgramsWithoutAShell) {
  const fs::path dir = program_test::FreshDir(kWork, "exec dir");
  const fs::path script = dir / "record.sh";
  std::ofstream(script) << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n";
  FolderDesktop d(".");
  const std::string line = "/bin/sh \"" + script.string() + "\" \"two words\" $(touch\\ pwned) ';' \"a\\\"b\"";
  EXPECT_GT(d.WinExec(line.c_str(), setup::SW_SHOW), 31u);
  EXPECT_EQ(program_test::ReadText(dir / "args.txt"), "two words\n$(touch\\\npwned)\n';'\na\"b\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_LE(d.WinExec((dir / "no-such-program").string().c_str(), setup::SW_SHOW), 31u);
  EXPECT_LE(d.WinExec("", setup::SW_SHOW), 31u);
}

}  // namespace
