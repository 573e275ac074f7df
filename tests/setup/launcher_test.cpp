// The launcher against the recording desktop: what it asks for, in which
// order, the command line it builds, and what it refuses to start.
#include <gtest/gtest.h>

#include "tests/setup/recording_desktop.h"

namespace {

using setup::LauncherMain;
using setup::SplitCommandLine;
using setup_test::RecordingDesktop;
using Log = std::vector<std::string>;

TEST(Launcher, StartsTheManagerOnSetupIni) {
  RecordingDesktop d;
  EXPECT_EQ(LauncherMain(d), 0);
  EXPECT_EQ(d.log, (Log{"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "WinExec",
                        "RegCloseKey"}));
  EXPECT_EQ(d.openedRoot, setup::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(d.openedKey, "software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe");
  EXPECT_EQ(d.queryBufferSize, 1024);
  EXPECT_EQ(d.folderBufferSize, 512u);
  ASSERT_EQ(d.started.size(), 1u);
  EXPECT_EQ(d.started[0], "C:\\Program Files\\AppMgr\\CEAppMgr.exe \"C:\\Dist\\setup.ini\"");
  EXPECT_EQ(d.showFlag, 5u);
}

TEST(Launcher, FailuresAreSilentAndStartNothing) {
  const struct {
    const char* name;
    void (*arrange)(RecordingDesktop&);
    Log log;
  } cases[] = {
      {"no key", [](RecordingDesktop& d) { d.keyPresent = false; }, {"RegOpenKeyA"}},
      {"no value", [](RecordingDesktop& d) { d.value.reset(); },
       {"RegOpenKeyA", "RegQueryValueA default", "RegCloseKey"}},
      {"value longer than the buffer", [](RecordingDesktop& d) { d.value = std::string(1024, 'p'); },
       {"RegOpenKeyA", "RegQueryValueA default", "RegCloseKey"}},
      {"no current folder", [](RecordingDesktop& d) { d.folderFails = true; },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
      {"current folder longer than its buffer", [](RecordingDesktop& d) { d.folder = std::string(600, 'f'); },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
      // Outside input must not change what the command does: a quote in the
      // folder name would end the path early and add arguments.
      {"quote in the folder", [](RecordingDesktop& d) { d.folder = "/tmp/x\" --root \"/elsewhere"; },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
      {"folder ending in backslash and quote", [](RecordingDesktop& d) { d.folder = "/tmp/a\\\""; },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
      // An empty manager path would make setup.ini the program.
      {"empty manager path", [](RecordingDesktop& d) { d.value = std::string(); },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
      {"blank manager path", [](RecordingDesktop& d) { d.value = std::string("   "); },
       {"RegOpenKeyA", "RegQueryValueA default", "GetCurrentDirectoryA", "RegCloseKey"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDesktop d;
    c.arrange(d);
    EXPECT_EQ(LauncherMain(d), 0);
    EXPECT_EQ(d.log, c.log);
    EXPECT_TRUE(d.started.empty());
  }
}

TEST(Launcher, ManagerFailureIsIgnored) {
  RecordingDesktop d;
  d.execResult = 2;
  EXPECT_EQ(LauncherMain(d), 0);
  EXPECT_EQ(d.started.size(), 1u);
  EXPECT_EQ(d.log.back(), "RegCloseKey");
}

// The longest line that fits the 1024-byte buffer is started; one byte
// more is refused, never cut short.
TEST(Launcher, LineMustFitTheBuffer) {
  const std::string folder = "/d";
  const size_t fixed = 2 + folder.size() + 1 + 9 + 1;  // ` "` folder `\setup.ini"`
  for (size_t managerLength : {size_t{1}, 1023 - fixed - 1, 1023 - fixed, 1023 - fixed + 1, size_t{1000}}) {
    SCOPED_TRACE(managerLength);
    RecordingDesktop d;
    d.value = "/" + std::string(managerLength - 1, 'm');
    d.folder = folder;
    LauncherMain(d);
    const bool fits = managerLength + fixed <= 1023;
    ASSERT_EQ(d.started.size(), fits ? 1u : 0u);
    if (fits) {
      EXPECT_EQ(d.started[0], *d.value + " \"/d\\setup.ini\"");
      EXPECT_LE(d.started[0].size(), 1023u);
    }
  }
}

TEST(Launcher, FolderWithSpacesStaysOneArgument) {
  RecordingDesktop d;
  d.value = "/opt/appmgr";
  d.folder = "/home/user/My Downloads/Tessalo 0.1";
  LauncherMain(d);
  ASSERT_EQ(d.started.size(), 1u);
  EXPECT_EQ(d.started[0], "/opt/appmgr \"/home/user/My Downloads/Tessalo 0.1\\setup.ini\"");
  EXPECT_EQ(SplitCommandLine(d.started[0]),
            (std::vector<std::string>{"/opt/appmgr", "/home/user/My Downloads/Tessalo 0.1\\setup.ini"}));
}

// The registry value is the manager's words as they stand: a quoted path
// with blanks, or a path with options of its own.
TEST(Launcher, ManagerValueIsUsedAsWritten) {
  const struct {
    std::string value;
    std::vector<std::string> args;
  } cases[] = {
      {"\"/opt/my tools/appmgr\"", {"/opt/my tools/appmgr", "C:\\Dist\\setup.ini"}},
      {"/opt/appmgr --root \"/my device\"", {"/opt/appmgr", "--root", "/my device", "C:\\Dist\\setup.ini"}},
  };
  for (const auto& c : cases) {
    RecordingDesktop d;
    d.value = c.value;
    LauncherMain(d);
    ASSERT_EQ(d.started.size(), 1u) << c.value;
    EXPECT_EQ(d.started[0], c.value + " \"C:\\Dist\\setup.ini\"");
    EXPECT_EQ(SplitCommandLine(d.started[0]), c.args);
  }
}

TEST(CommandLineSplit, DesktopRules) {
  const struct {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\m.exe\" x", {"C:\\Program Files\\m.exe", "x"}},
      {"\"C:\\a\\\" b", {"C:\\a\\", "b"}},                // program name: no escapes
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p a\\b", {"p", "a\\b"}},                          // lone backslash
      {"p a\\\\b", {"p", "a\\\\b"}},                      // backslashes not before a quote
      {"p \\\"a", {"p", "\"a"}},                          // 1 backslash + quote: literal quote
      {"p \\\\\"a b\"", {"p", "\\a b"}},                  // 2 backslashes + quote: one, and a quote opens
      {"p \\\\\\\"a", {"p", "\\\"a"}},                    // 3 backslashes + quote
      {"p \"a\"\"b\"", {"p", "a\"b"}},                    // "" inside quotes
      {"p \"\"", {"p", ""}},                              // an empty argument
      {"p \"unclosed arg", {"p", "unclosed arg"}},
      {"p \"F\\setup.ini\"", {"p", "F\\setup.ini"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
