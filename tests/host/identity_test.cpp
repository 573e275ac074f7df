// An application's identity in the host shell: the window, the registry key
// and the install folder a run uses are the application's own (or the
// defaults named after the program), unusable identities are refused with
// the field named, and --run-demo, --help and --version follow the
// application rather than the demo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/identity.h"
#include "host/command_line.h"
#include "host/identity.h"
#include "tests/host/host_fixture.h"

using host_test::HostRun;
using tessalo::AppIdentity;
using tessalo::TapPoint;

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(AppIdentity, TheRunUsesTheApplicationsWindowKeyAndFolder) {
  struct Case {
    const char* name;
    AppIdentity app;
    const char* title;
    const char* key;
    const char* folder;
  };
  const Case cases[] = {
      {"all given",
       {"hello-armlet", "1.0", "Hello Armlet", "Software\\HelloArmlet", "HelloArmlet", nullptr, 0},
       "Hello Armlet", "Software\\HelloArmlet", "HelloArmlet"},
      {"nothing given", {}, "orbit", "Software\\orbit", "orbit"},
      {"folder only", {nullptr, nullptr, nullptr, nullptr, "Orbit", nullptr, 0}, "orbit",
       "Software\\Orbit", "Orbit"},
      {"key apart from the folder",
       {"Orbit", nullptr, "Orbit 3D", "Software\\Studio\\Orbit", "Orbit3D", nullptr, 0},
       "Orbit 3D", "Software\\Studio\\Orbit", "Orbit3D"},
      {"the demo", tessalo::kDemoIdentity, "Tessalo Demo", "Software\\Tessalo", "Tessalo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run;
    std::string error;
    ASSERT_TRUE(host::ResolveIdentity(c.app, "orbit", run.shell.identity, error)) << error;
    const std::string folder = std::string("\\Program Files\\") + c.folder + "\\";
    run.platform.registry.clear();
    run.platform.files.clear();
    // The demo's key and folder are there too: a run that used them would
    // still load, so the log must show the application's own.
    run.platform.registry["Software\\Tessalo"] = u"\\Program Files";
    run.platform.registry[c.key] = u"\\Program Files";
    run.platform.files["\\Program Files\\Tessalo\\Data.pak"] = host_test::EmptyArchive();
    run.platform.files[folder + "Data.pak"] = host_test::EmptyArchive();
    int calls = 0;
    run.armlet = [&](tessalo::ArmletEnv& env) {
      if (++calls == 3) env.statusArmlet = tessalo::kStatusQuit;
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(calls, 3);
    const std::string title = c.title;
    EXPECT_GE(run.platform.Find("FindWindow " + title + "|" + title), 0);
    EXPECT_GE(run.platform.Find("CreateWindowEx 0 " + title + "|" + title + " "), 0);
    EXPECT_GE(run.platform.Find(std::string("RegOpenKeyEx 2147483650 ") + c.key), 0);
    EXPECT_GE(run.platform.Find("FileOpen " + folder + "Data.pak rb"), 0);
    EXPECT_GE(run.platform.Find("FileOpen " + folder + "Tessalo.cfg rb"), 0);
    EXPECT_EQ(Narrow(run.shell.identity.installFolder), c.folder);
    if (std::string(c.key) != "Software\\Tessalo") {
      EXPECT_LT(run.platform.Find("RegOpenKeyEx 2147483650 Software\\Tessalo"), 0);
      EXPECT_LT(run.platform.Find("FileOpen \\Program Files\\Tessalo\\"), 0);
    }
  }
}

TEST(AppIdentity, UnusableTextsAreRefusedWithTheFieldNamed) {
  const TapPoint offScreen[] = {{10, 10}, {240, 10}};
  const std::string longName(host::kLongestInstallFolderName + 1, 'a');
  struct Case {
    AppIdentity app;
    const char* programName;
    const char* field;
  };
  const Case cases[] = {
      {{}, "", "name"},
      {{"caf\xc3\xa9", nullptr, nullptr, nullptr, nullptr, nullptr, 0}, "x", "name"},
      {{nullptr, "", nullptr, nullptr, nullptr, nullptr, 0}, "x", "version"},
      {{nullptr, nullptr, "tab\there", nullptr, nullptr, nullptr, 0}, "x", "window title"},
      {{nullptr, nullptr, nullptr, nullptr, "a\\b", nullptr, 0}, "x", "install folder"},
      {{nullptr, nullptr, nullptr, nullptr, "a/b", nullptr, 0}, "x", "install folder"},
      {{nullptr, nullptr, nullptr, nullptr, "..", nullptr, 0}, "x", "install folder"},
      {{nullptr, nullptr, nullptr, nullptr, longName.c_str(), nullptr, 0}, "x", "install folder"},
      {{nullptr, nullptr, nullptr, "\\Software\\X", nullptr, nullptr, 0}, "x", "registry key"},
      {{nullptr, nullptr, nullptr, "Software\\\\X", nullptr, nullptr, 0}, "x", "registry key"},
      {{nullptr, nullptr, nullptr, "Software\\X\\", nullptr, nullptr, 0}, "x", "registry key"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, offScreen, 2}, "x", "--run-demo button 1"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3}, "x", "--run-demo"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, offScreen, -1}, "x", "--run-demo"},
  };
  for (const Case& c : cases) {
    host::Identity identity;
    std::string error;
    EXPECT_FALSE(host::ResolveIdentity(c.app, c.programName, identity, error)) << c.field;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

TEST(AppIdentity, ALongerInstallFolderLeavesRoomForEveryFileName) {
  // "\" + 32 characters + "\" after the value, "Tessalo.cfg" and the
  // terminator: the longest value left is 160 - 34 - 11 - 1 = 114.
  const std::string folder(host::kLongestInstallFolderName, 'f');
  const AppIdentity app = {"x", nullptr, nullptr, nullptr, folder.c_str(), nullptr, 0};
  for (const size_t length : {size_t{114}, size_t{115}}) {
    HostRun run;
    std::string error;
    ASSERT_TRUE(host::ResolveIdentity(app, "x", run.shell.identity, error)) << error;
    const std::u16string value = u"\\" + std::u16string(length - 1, u'v');
    run.platform.registry["Software\\" + folder] = value;
    ASSERT_TRUE(host::BuildInstallFolder(run.shell));
    const std::u16string expected =
        length == 114 ? value + u"\\" + run.shell.identity.installFolder + u"\\" : u"\\";
    EXPECT_EQ(std::u16string(run.shell.installFolder), expected) << length;
    run.platform.files.clear();
    ASSERT_EQ(host::OpenInstallFile(run.shell, u"Tessalo.cfg", "rb"), nullptr);
    EXPECT_EQ(run.platform.log.back(), "FileOpen " + Narrow(expected) + "Tessalo.cfg rb");
  }
}

// --run-demo, --help and --version as the application's identity makes them.
TEST(AppIdentity, CommandLineFollowsTheApplication) {
  host::Identity own, demo;
  std::string error;
  const AppIdentity hello = {"hello-armlet", "1.0", nullptr, nullptr, nullptr, nullptr, 0};
  ASSERT_TRUE(host::ResolveIdentity(hello, "ignored", own, error)) << error;
  ASSERT_TRUE(host::ResolveIdentity(tessalo::kDemoIdentity, "ignored", demo, error)) << error;

  EXPECT_EQ(host::VersionLine(own),
            std::string("hello-armlet 1.0 (Tessalo ") + host::EngineVersion() + ")");
  EXPECT_EQ(host::VersionLine(demo).rfind("enginedemo ", 0), 0u);
  EXPECT_EQ(host::IdentityText(own),
            "name=hello-armlet\nversion=1.0\nwindow-title=hello-armlet\n"
            "registry-key=Software\\hello-armlet\ninstall-folder=hello-armlet\n");

  const std::string ownHelp = host::UsageText("hello-armlet", own.runDemoTaps.size());
  const std::string demoHelp = host::UsageText("enginedemo", demo.runDemoTaps.size());
  EXPECT_EQ(ownHelp.find("--run-demo"), std::string::npos) << ownHelp;
  EXPECT_NE(demoHelp.find("--run-demo N        tap menu button N (0..16)"), std::string::npos);

  struct Case {
    const host::Identity* identity;
    const char* button;
    bool ok;
    int x, y;
  };
  const Case cases[] = {
      {&own, "0", false, 0, 0},    // no menu: no such option
      {&demo, "0", true, 66, 84},  // the first button's centre
      {&demo, "16", true, 120, 278},
      {&demo, "17", false, 0, 0},
  };
  for (const Case& c : cases) {
    const char* argv[] = {"program", "--run-demo", c.button};
    host::CommandLine line;
    line.runDemoTaps = c.identity->runDemoTaps;
    error.clear();
    EXPECT_EQ(host::ParseCommandLine(3, argv, "device", line, error), c.ok) << c.button << error;
    if (!c.ok) {
      EXPECT_NE(error.find("--run-demo"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(line.desktop.script.size(), 2u);
    EXPECT_EQ(line.desktop.script[0].a, c.x);
    EXPECT_EQ(line.desktop.script[0].b, c.y);
  }
}

}  // namespace
