// The run of the host shell call by call: start, data load, settings,
// frame loop, end, against the recording platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host_fixture.h"
#include "platform/machine/frame_layout.h"

using namespace tessalo;

using namespace platform;
using host_test::HostRun;
using host_test::kPakPath;
using host_test::kSettingsPath;
using ::testing::ElementsAre;

namespace {

int At(const RecordingPlatform& p, const std::string& prefix) {
  const int i = p.Find(prefix);
  EXPECT_GE(i, 0) << prefix << " was not called";
  return i;
}

TEST(HostRun, OrdinaryRunCallsThePlatformInOrder) {
  HostRun run;
  run.platform.files[kSettingsPath] = std::vector<uint8_t>(268, 0);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_THAT(run.platform.Outline(),
              ElementsAre("FindWindow Tessalo Demo|Tessalo Demo", "RegisterClass Tessalo Demo 3",
                          "CreateWindowEx 0 Tessalo Demo|Tessalo Demo 2415919104 0 0 240 320",
                          "ShFullScreen 32", "ShFullScreen 8", "ShFullScreen 2",
                          "MoveWindow 0 0 240 320 1", "ShowWindow 5",
                          "RegOpenKeyEx 2147483650 Software\\Tessalo", "RegQueryValueEx 320",
                          "RegCloseKey", "FileOpen \\Program Files\\Tessalo\\Data.pak rb",
                          "Malloc 619152", "FileRead 16x1", "FileClose",
                          "FileOpen \\Program Files\\Tessalo\\Tessalo.cfg rb", "FileRead 268x1",
                          "FileClose", "GXOpenDisplay 1", "GXOpenInput", "GXCloseInput",
                          "GXCloseDisplay", "Free", "DestroyWindow", "InvalidateRect screen"));
  // One frame: tick, begin-draw, (the armlet call), end-draw.
  const int tick = At(run.platform, "GetTickCount");
  EXPECT_EQ(run.platform.log[tick - 1], "BeforeArmletCall");
  EXPECT_EQ(run.platform.log[tick + 1], "GXBeginDraw");
  EXPECT_EQ(run.platform.log[tick + 2], "GXEndDraw");
  EXPECT_EQ(run.platform.log[tick + 3], "AfterArmletCall");
  EXPECT_FALSE(run.shell.reportShown);
}

TEST(HostRun, SecondInstanceBringsTheFirstForwardAndEnds) {
  HostRun run;
  run.platform.otherInstance = true;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_THAT(run.platform.log, ElementsAre("FindWindow Tessalo Demo|Tessalo Demo",
                                            "SetForegroundWindow other"));
}

// A program around one's own armlet runs without "Data.pak": the armlet gets
// its block with no archive in it and runs its frames; an empty or
// unreadable file still fails the load as for enginedemo.
TEST(HostRun, OwnArmletRunsWithoutAnArchive) {
  HostRun run;
  run.program.LoadData = host::LoadLinkedDataIfAny;
  run.platform.files.erase(kPakPath);
  int calls = 0;
  tessalo::ArmletEnv seen{};
  run.armlet = [&](tessalo::ArmletEnv& env) {
    seen = env;
    if (++calls == 3) env.statusArmlet = kStatusQuit;
  };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen.pakSize, 0);
  EXPECT_EQ(seen.workMemory, seen.pakData + sizeof(tessalo::ArmletEnv));
  EXPECT_FALSE(run.shell.reportShown);

  HostRun empty;
  empty.program.LoadData = host::LoadLinkedDataIfAny;
  empty.platform.files[kPakPath].clear();
  EXPECT_EQ(empty.Run(), 1);
  EXPECT_EQ(empty.shell.hostError, 12);
}

TEST(HostRun, FailedDataLoadLeavesDisplayInputAndSettingsUntouched) {
  for (int variant = 0; variant < 3; ++variant) {
    HostRun run;
    if (variant == 0) run.platform.files.erase(kPakPath);
    if (variant == 1) run.platform.files[kPakPath].clear();  // empty: no item read
    if (variant == 2) run.platform.mallocFails = true;
    EXPECT_EQ(run.Run(), 1) << variant;
    EXPECT_EQ(run.shell.hostError, variant == 2 ? 1 : 12);
    EXPECT_EQ(run.platform.Find("GXOpen"), -1);
    EXPECT_EQ(run.platform.Find("FileOpen \\Program Files\\Tessalo\\Tessalo.cfg"), -1);
    EXPECT_EQ(run.platform.Find("GetTickCount"), -1);
    EXPECT_LT(At(run.platform, "MessageBox"), At(run.platform, "DestroyWindow"));
    // An allocated block is released even though the read failed.
    EXPECT_EQ(run.platform.Count("Free"), variant == 1 ? 1 : 0);
    EXPECT_LT(At(run.platform, "DestroyWindow"), At(run.platform, "InvalidateRect screen"));
  }
}

TEST(HostRun, ReportComesAfterInputAndDisplayCloseThenSettingsThenRelease) {
  HostRun run;
  run.armlet = [](ArmletEnv& env) {
    env.settings.dirty = 1;
    env.statusFiles = 10;
  };
  EXPECT_EQ(run.Run(), 1);
  const RecordingPlatform& p = run.platform;
  EXPECT_LT(At(p, "GXCloseInput"), At(p, "GXCloseDisplay"));
  EXPECT_LT(At(p, "GXCloseDisplay"), At(p, "MessageBox"));
  EXPECT_LT(At(p, "MessageBox"), At(p, "FileOpen \\Program Files\\Tessalo\\Tessalo.cfg wb"));
  EXPECT_LT(At(p, "FileWrite 268x1"), At(p, "Free"));
  EXPECT_LT(At(p, "Free"), At(p, "DestroyWindow"));
  EXPECT_EQ(At(p, "InvalidateRect screen"), static_cast<int>(p.log.size()) - 1);
}

TEST(HostRun, SettingsAreSavedOnlyWhenDirtyAndStoreDirtyZero) {
  {
    HostRun run;
    run.Run();
    EXPECT_EQ(run.platform.Find("FileOpen \\Program Files\\Tessalo\\Tessalo.cfg wb"), -1);
    EXPECT_EQ(run.platform.files.count(kSettingsPath), 0u);
  }
  HostRun run;
  run.armlet = [](ArmletEnv& env) {
    env.settings.dirty = 1;
    env.settings.keyMap[0] = 65;
    env.settings.reserved[258] = 7;
    env.statusArmlet = kStatusQuit;
  };
  EXPECT_EQ(run.Run(), 0);
  const std::vector<uint8_t>& saved = run.platform.files[kSettingsPath];
  ASSERT_EQ(saved.size(), 268u);
  EXPECT_EQ(saved[0], 0);
  EXPECT_EQ(saved[1], 65);
  EXPECT_EQ(saved[2], 39);  // the other defaults kept
  EXPECT_EQ(saved[267], 7);
}

TEST(HostRun, SettingsFileOf267BytesGivesDefaultsAnd268OrMoreIsTakenAsItIs) {
  struct Case {
    size_t size;
    bool taken;
  } cases[] = {{0, false}, {267, false}, {268, true}, {300, true}};
  for (const Case& c : cases) {
    HostRun run;
    std::vector<uint8_t> file(c.size, 0x55);
    if (!file.empty()) file[0] = 1;  // a stored dirty byte is forced to 0
    run.platform.files[kSettingsPath] = file;
    Settings seen{};
    run.armlet = [&](ArmletEnv& env) {
      seen = env.settings;
      env.statusArmlet = kStatusQuit;
    };
    run.Run();
    EXPECT_EQ(seen.dirty, 0) << c.size;
    if (c.taken) {
      EXPECT_EQ(seen.keyMap[0], 0x55) << c.size;
      EXPECT_EQ(seen.reserved[258], 0x55) << c.size;
    } else {
      const uint8_t defaults[8] = {37, 39, 38, 40, 193, 194, 195, 196};
      EXPECT_EQ(std::memcmp(seen.keyMap, defaults, 8), 0) << c.size;
      EXPECT_EQ(seen.reserved[0], 0) << c.size;
      EXPECT_EQ(seen.reserved[258], 0) << c.size;
    }
    EXPECT_EQ(run.platform.Find("FileOpen \\Program Files\\Tessalo\\Tessalo.cfg wb"), -1);
  }
}

TEST(HostRun, DataBlockLayout) {
  for (size_t length : {16u, 17u, 18u, 19u, 20u}) {
    HostRun run;
    std::vector<uint8_t> pak(length);
    for (size_t i = 0; i < length; ++i) pak[i] = static_cast<uint8_t>(i + 1);
    run.platform.files[kPakPath] = pak;
    ArmletEnv seen{};
    uintptr_t envAddress = 0;
    run.armlet = [&](ArmletEnv& env) {
      seen = env;
      envAddress = reinterpret_cast<uintptr_t>(&env);
      env.statusArmlet = kStatusQuit;
    };
    run.Run();
    EXPECT_EQ(run.platform.Find("Malloc " + std::to_string(length + 619136)),
              At(run.platform, "Malloc"));
    const uintptr_t block = seen.pakData;
    EXPECT_EQ(seen.pakSize, static_cast<int32_t>(length));
    EXPECT_EQ(envAddress, (block + length + 3) & ~uintptr_t{3}) << length;
    EXPECT_EQ(seen.workMemory, envAddress + 632);
    EXPECT_EQ(seen.firstCall, 1);
    EXPECT_EQ(seen.displayMode, 0);
    EXPECT_EQ(seen.armletImage, 0u);
    EXPECT_EQ(seen.hostWord36, 0);
    EXPECT_NE(seen.frameBuffer, 0u);
    // The heap fits inside the block.
    EXPECT_LE(seen.workMemory + uint32_t{kArmletHeapSize}, block + length + 619136);
  }
}

TEST(HostRun, InstallFolderFromTheRegistry) {
  struct Case {
    const char* name;
    bool key;
    std::u16string value;
    std::u16string folder;
  };
  const std::u16string v139(139, u'a'), v140(140, u'a'), v160(160, u'a');
  const Case cases[] = {
      {"value", true, u"\\Program Files", u"\\Program Files\\Tessalo\\"},
      {"no key", false, u"", u"\\"},
      {"longest accepted", true, u"\\" + v139.substr(1), u"\\" + v139.substr(1) + u"\\Tessalo\\"},
      {"too long", true, v140, u"\\"},
      {"fills the buffer", true, v160.substr(0, 159), u"\\"},
      {"over the buffer", true, v160, u"\\"},
  };
  for (const Case& c : cases) {
    HostRun run;
    run.platform.registry.clear();
    if (c.key) run.platform.registry["Software\\Tessalo"] = c.value;
    host::BuildInstallFolder(run.shell);
    EXPECT_EQ(std::u16string(run.shell.installFolder), c.folder) << c.name;
    EXPECT_EQ(run.shell.installFolderLength, static_cast<int32_t>(c.folder.size())) << c.name;
    // Every file name still fits, and the folder is cut back after an open.
    run.platform.files.clear();
    host::OpenInstallFile(run.shell, u"Tessalo.cfg", "rb");
    EXPECT_EQ(std::u16string(run.shell.installFolder), c.folder) << c.name;
    EXPECT_EQ(run.platform.log.back(),
              "FileOpen " + std::string(c.folder.begin(), c.folder.end()) + "Tessalo.cfg rb")
        << c.name;
  }
  HostRun keyOnly;
  keyOnly.platform.registry.clear();
  keyOnly.platform.registryKeysWithoutValue = {"Software\\Tessalo"};
  host::BuildInstallFolder(keyOnly.shell);
  EXPECT_EQ(std::u16string(keyOnly.shell.installFolder), u"\\");
}

TEST(HostRun, WithoutTheRegistryBothFilesAreLookedForInTheRoot) {
  HostRun run;
  run.platform.registry.clear();
  run.platform.files.clear();
  run.platform.files["\\Data.pak"] = host_test::EmptyArchive();
  EXPECT_EQ(run.Run(), 0);
  EXPECT_GE(run.platform.Find("FileOpen \\Data.pak rb"), 0);
  EXPECT_GE(run.platform.Find("FileOpen \\Tessalo.cfg rb"), 0);
}

TEST(HostRun, FramesRunOnlyWithFocus) {
  HostRun run;
  int calls = 0;
  std::vector<uint32_t> ticks;
  run.armlet = [&](ArmletEnv& env) {
    ticks.push_back(env.tickNow);
    if (++calls == 5) env.statusArmlet = kStatusQuit;
  };
  run.platform.Post(2, WM_KILLFOCUS);
  run.platform.Post(3, WM_SETFOCUS);  // delivered while idle: no call can come first
  EXPECT_EQ(run.Run(), 0);
  const RecordingPlatform& p = run.platform;
  const int lost = At(p, "DispatchMessage 8");
  const int gained = At(p, "DispatchMessage 7");
  for (int i = lost; i < gained; ++i) EXPECT_NE(p.log[i], "GetTickCount") << i;
  EXPECT_GE(p.idlePolls, 1);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(ticks[0], 1000u);
  EXPECT_EQ(ticks[1], 1040u);
}

TEST(HostRun, QuitMessageEndsTheRunAsAnOrdinaryQuit) {
  HostRun run;
  int calls = 0;
  run.armlet = [&](ArmletEnv&) { ++calls; };
  run.platform.quitAfterCalls = 3;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(run.platform.Find("MessageBox"), -1);
}

TEST(HostRun, DisplayModeTwoNeverStampsTheTickNorCallsBeginDraw) {
  HostRun run;
  run.platform.displayMode = 2;
  std::vector<uint32_t> frames;
  run.armlet = [&](ArmletEnv& env) {
    EXPECT_EQ(env.displayMode, 2);
    frames.push_back(env.frameBuffer);
    if (frames.size() == 4) env.statusArmlet = kStatusQuit;
  };
  EXPECT_EQ(run.Run(), 0);
  ASSERT_EQ(frames.size(), 4u);
  const uint32_t expected = EnvAddress(run.platform.frameBuffer + FrameOrigin(2));
  for (uint32_t f : frames) EXPECT_EQ(f, expected);
  EXPECT_EQ(run.platform.Find("GetTickCount"), -1);
  EXPECT_EQ(run.platform.Find("GXBeginDraw"), -1);
  EXPECT_EQ(run.platform.Find("GXEndDraw"), -1);
  EXPECT_EQ(run.platform.Count("AfterArmletCall"), 4);
}

TEST(HostRun, DisplayModesOneAndTwoHandTheirOriginToTheArmlet) {
  for (int mode : {0, 1}) {
    HostRun run;
    run.platform.displayMode = mode;
    uint32_t frame = 0;
    int16_t seenMode = -1;
    run.armlet = [&](ArmletEnv& env) {
      frame = env.frameBuffer;
      seenMode = env.displayMode;
      env.statusArmlet = kStatusQuit;
    };
    run.Run();
    EXPECT_EQ(seenMode, mode);
    EXPECT_EQ(frame, EnvAddress(run.platform.frameBuffer + FrameOrigin(mode)));
  }
}

TEST(HostRun, NoFrameBufferOrNoDisplayEndsWithStatusOneAndNoReport) {
  for (int mode : {0, 2}) {
    HostRun run;
    run.platform.displayMode = mode;
    run.platform.beginDrawNull = true;
    int calls = 0;
    run.armlet = [&](ArmletEnv&) { ++calls; };
    EXPECT_EQ(run.Run(), 1) << mode;
    EXPECT_EQ(calls, 0) << "a null frame buffer never reaches the armlet";
    EXPECT_EQ(run.platform.Find("MessageBox"), -1);
    EXPECT_EQ(run.platform.Count("GXCloseDisplay"), 1);
    EXPECT_GE(run.platform.Find("DestroyWindow"), 0);
  }
  HostRun run;
  run.platform.displayFails = true;
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.platform.Find("GXOpenInput"), -1);
  EXPECT_EQ(run.platform.Find("GXClose"), -1);
  EXPECT_GE(run.platform.Find("Free"), 0);
}

TEST(HostRun, WindowFailuresEndTheRunWithoutAMessageBox) {
  for (int variant = 0; variant < 2; ++variant) {
    HostRun run;
    (variant == 0 ? run.platform.registerFails : run.platform.createFails) = true;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(run.platform.Find("MessageBox"), -1);
    EXPECT_EQ(run.platform.Find("FileOpen"), -1);
    EXPECT_EQ(run.platform.Find("CreateWindowEx") >= 0, variant == 1);
  }
}

TEST(HostRun, StatusThirteenWithAFilesErrorIsNoOrdinaryQuit) {
  HostRun run;
  run.armlet = [](ArmletEnv& env) {
    env.statusArmlet = kStatusQuit;
    env.statusFiles = 3;
  };
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.platform.messageBoxCaption, u"ERROR:");
  EXPECT_EQ(run.platform.messageBoxType, MB_ICONERROR);
  EXPECT_EQ(run.platform.messageBoxText,
            u"ARMLET ERROR occured:\nArmlet : \tUndefined error\nMalloc : \tok\n"
            u"Files  : \tunzip failed\nSortz  : \tok");
}

// The browser drives the loop one step per animation frame: a stepped run
// makes the very calls of HostStart, one armlet call per kRan step, kIdle
// steps while the focus is away, and kEnded once the status word is set.
TEST(HostRun, SteppedRunMakesTheCallsOfTheWholeRun) {
  auto arrange = [](HostRun& run, int& calls) {
    run.armlet = [&calls](ArmletEnv& env) {
      if (++calls == 4) env.statusArmlet = kStatusQuit;
    };
    run.platform.Post(1, WM_KILLFOCUS);
    run.platform.Post(1, WM_KEYDOWN, 65);
  };
  HostRun whole;
  int wholeCalls = 0;
  arrange(whole, wholeCalls);
  whole.platform.Post(1, WM_SETFOCUS);
  EXPECT_EQ(whole.Run(), 0);

  HostRun stepped;
  int steppedCalls = 0;
  arrange(stepped, steppedCalls);
  std::vector<host::StepResult> results;
  ASSERT_TRUE(host::HostOpen(stepped.shell));
  for (int i = 0; i < 20 && (results.empty() || results.back() != host::StepResult::kEnded);
       ++i) {
    if (i == 3) stepped.platform.Post(1, WM_SETFOCUS);  // the page gets the focus back
    results.push_back(host::HostStep(stepped.shell));
  }
  host::HostFinish(stepped.shell);
  using host::StepResult;
  EXPECT_THAT(results, ElementsAre(StepResult::kRan, StepResult::kIdle, StepResult::kIdle,
                                   StepResult::kRan, StepResult::kRan, StepResult::kEnded));
  EXPECT_EQ(steppedCalls, 4);
  EXPECT_EQ(host::ExitStatus(stepped.shell), 0);
  EXPECT_EQ(stepped.platform.Outline(), whole.platform.Outline());
  EXPECT_EQ(stepped.platform.Count("GetTickCount"), 4);
  EXPECT_EQ(stepped.platform.Count("DispatchMessage"), whole.platform.Count("DispatchMessage"));
  // After the end a further step runs nothing.
  EXPECT_EQ(host::HostStep(stepped.shell), StepResult::kEnded);
  EXPECT_EQ(steppedCalls, 4);
}

}  // namespace
