// The machine behind the interface, headless: scripted input by
// armlet calls, the quit after N calls, the tick, the record, registry and
// files of the device folder, display layouts and the single instance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine/frame_layout.h"
#include "platform/headless/headless_platform.h"
#include "platform/files/png_file.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct Received {
  std::vector<std::string> log;
};

intptr_t Procedure(void* context, Window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* r = static_cast<Received*>(context);
  r->log.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " +
                   std::to_string(lParam));
  return 0;
}

std::string TempFolder(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("headless_" + name + "_" +
                                                       std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

struct Machine {
  MachineConfig config;
  std::unique_ptr<HeadlessPlatform> p;
  Received received;
  Window window = nullptr;

  explicit Machine(const std::string& name) { config.root = TempFolder(name); }
  HeadlessPlatform& Open() {
    p = std::make_unique<HeadlessPlatform>(config);
    std::string error;
    EXPECT_TRUE(p->Start(error)) << error;
    EXPECT_EQ(p->FindWindow(u"Tessalo Demo", u"Tessalo Demo"), nullptr);
    EXPECT_TRUE(p->RegisterClass({3, Procedure, &received, u"Tessalo Demo"}));
    window = p->CreateWindowEx(0, u"Tessalo Demo", u"Tessalo Demo", 0, 0, 0, 240, 320);
    EXPECT_NE(window, nullptr);
    return *p;
  }
  // Drains the queue into the procedure; returns the number of messages.
  int Drain() {
    int n = 0;
    Message m{};
    while (p->PeekMessage(m, PM_REMOVE)) {
      p->DispatchMessage(m);
      ++n;
    }
    return n;
  }
  void Call() {
    p->BeforeArmletCall();
    p->AfterArmletCall();
  }
};

TEST(Headless, ScriptedEventsArriveBeforeTheCallTheirFrameNames) {
  Machine m("script");
  std::string error;
  ASSERT_TRUE(ParseInputScript("0 down 10 20\n1 move 11 21\n1 up\n2 key 65\n4 focus 0\n4 quit\n",
                               m.config.script, error));
  HeadlessPlatform& p = m.Open();
  m.Drain();
  EXPECT_EQ(m.received.log, (std::vector<std::string>{"513 1 " + std::to_string(20 << 16 | 10)}));
  m.Call();
  m.Drain();
  ASSERT_EQ(m.received.log.size(), 3u);
  EXPECT_EQ(m.received.log[1], "512 1 " + std::to_string(21 << 16 | 11));
  EXPECT_EQ(m.received.log[2], "514 0 " + std::to_string(21 << 16 | 11));
  m.Call();
  m.Drain();
  EXPECT_EQ(m.received.log.back(), "256 65 1");
  m.Call();
  m.Drain();
  EXPECT_EQ(m.received.log.back().rfind("257 65", 0), 0u) << m.received.log.back();
  m.Call();
  m.Drain();
  EXPECT_EQ(m.received.log[m.received.log.size() - 2], "8 0 0");
  EXPECT_EQ(m.received.log.back(), "18 0 0");
  EXPECT_EQ(p.calls(), 4u);
}

TEST(Headless, QuitAfterFramesAndFastForwardWithoutFocus) {
  Machine m("frames");
  m.config.frames = 2;
  std::string error;
  ASSERT_TRUE(ParseInputScript("1 focus 0\n50 focus 1\n", m.config.script, error));
  m.Open();
  m.Drain();
  m.Call();
  m.Drain();  // focus 0: no calls can come now
  EXPECT_EQ(m.received.log.back(), "8 0 0");
  // The host keeps polling; the machine delivers frame 50's event at once.
  EXPECT_EQ(m.Drain(), 1);
  EXPECT_EQ(m.received.log.back(), "7 0 0");
  m.Call();
  m.Drain();
  EXPECT_EQ(m.received.log.back(), "18 0 0") << "the quit after 2 calls";
  // Nothing left, no focus: the machine posts quit instead of spinning.
  Machine idle("idle");
  ASSERT_TRUE(ParseInputScript("0 focus 0\n", idle.config.script, error));
  idle.Open();
  idle.Drain();
  EXPECT_EQ(idle.Drain(), 1);
  EXPECT_EQ(idle.received.log.back(), "18 0 0");
}

TEST(Headless, TickStartsAtZeroAndStepsPerCall) {
  Machine m("tick");
  m.config.tickMs = 25;
  std::string error;
  ASSERT_TRUE(ParseInputScript("3 tick 100\n", m.config.script, error));
  HeadlessPlatform& p = m.Open();
  std::vector<uint32_t> ticks;
  for (int i = 0; i < 5; ++i) {
    m.Drain();
    p.BeforeArmletCall();
    ticks.push_back(p.GetTickCount());
    ticks.push_back(p.GetTickCount());  // reading twice does not advance it
    p.AfterArmletCall();
  }
  EXPECT_EQ(ticks, (std::vector<uint32_t>{0, 0, 25, 25, 50, 50, 150, 150, 250, 250}));
}

TEST(Headless, RecordReplaysAsTheSameMessagesAndTicks) {
  Machine m("record");
  m.config.recordPath = m.config.root + "/session.txt";
  m.config.frames = 4;
  m.config.tickMs = 30;
  std::string error;
  ASSERT_TRUE(
      ParseInputScript("0 tap 5 6\n2 key 40\n2 tick 70\n", m.config.script, error));
  HeadlessPlatform& p = m.Open();
  auto session = [](Machine& machine) {
    std::vector<uint32_t> ticks;
    for (int i = 0; i < 10 && machine.Drain() >= 0; ++i) {
      if (!machine.received.log.empty() && machine.received.log.back() == "18 0 0") break;
      machine.p->BeforeArmletCall();
      ticks.push_back(machine.p->GetTickCount());
      machine.p->AfterArmletCall();
    }
    return ticks;
  };
  const std::vector<uint32_t> ticks = session(m);
  EXPECT_TRUE(p.Finish());
  std::ifstream in(m.config.recordPath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\n4 quit\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\n1 tick 30\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\n2 tick 70\n"), std::string::npos) << text.str();

  Machine replay("replay");
  replay.config.tickMs = 1;  // the record carries its own steps
  ASSERT_TRUE(ParseInputScript(text.str(), replay.config.script, error)) << error;
  replay.Open();
  EXPECT_EQ(session(replay), ticks);
  EXPECT_EQ(replay.received.log, m.received.log);
}

TEST(Headless, RegistryAndFilesOfTheDeviceFolder) {
  Machine m("files");
  {
    std::ofstream reg(m.config.root + "/registry.txt");
    reg << "HKEY_LOCAL_MACHINE\\Software\\Tessalo=\\Program Files\n";
  }
  HeadlessPlatform& p = m.Open();
  RegKey key = nullptr;
  EXPECT_NE(p.RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Missing", key), 0);
  ASSERT_EQ(p.RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Tessalo", key), 0);
  char16_t buffer[160];
  uint32_t bytes = 20;  // too small for "\Program Files" + terminator (30 bytes)
  EXPECT_NE(p.RegQueryValueEx(key, nullptr, buffer, bytes), 0);
  EXPECT_EQ(bytes, 30u);
  bytes = sizeof buffer;
  ASSERT_EQ(p.RegQueryValueEx(key, nullptr, buffer, bytes), 0);
  EXPECT_EQ(std::u16string(buffer), u"\\Program Files");
  EXPECT_EQ(p.RegCloseKey(key), 0);

  File f = p.FileOpen(u"\\note.bin", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(p.FileWrite("abcdef", 3, 2, f), 2u);
  p.FileClose(f);
  f = p.FileOpen(u"\\note.bin", "rb");
  ASSERT_NE(f, nullptr);
  p.FileSeek(f, 0, SEEK_END);
  EXPECT_EQ(p.FileTell(f), 6);
  p.FileClose(f);
  EXPECT_EQ(p.FileOpen(u"\\..\\escape.bin", "wb"), nullptr);
  EXPECT_FALSE(fs::exists(fs::path(m.config.root).parent_path() / "escape.bin"));
  fs::create_directories(m.config.root + "/folder");
  EXPECT_EQ(p.FileOpen(u"\\folder", "rb"), nullptr) << "a folder is no file";
  EXPECT_EQ(p.FileOpen(u"\\missing.bin", "rb"), nullptr);
}

TEST(Headless, DisplayHandsOutItsBufferInTheChosenLayout) {
  std::vector<uint16_t> pattern(kScreenPixels);
  for (int i = 0; i < kScreenPixels; ++i) pattern[i] = static_cast<uint16_t>(i % 240 + (i / 240) * 97);
  for (int mode = 0; mode < 3; ++mode) {
    Machine m("display" + std::to_string(mode));
    m.config.displayMode = mode;
    m.config.shotsDir = m.config.root + "/shots";
    m.config.every = 2;
    fs::create_directories(m.config.shotsDir);
    HeadlessPlatform& p = m.Open();
    EXPECT_EQ(p.GXBeginDraw(), nullptr) << "no display yet";
    ASSERT_TRUE(p.GXOpenDisplay(nullptr, GX_FULLSCREEN));
    EXPECT_EQ(p.GXDisplayMode(), mode);
    void* persistent = p.GXPersistentFrameBuffer();
    EXPECT_EQ(persistent != nullptr, mode == 2);
    for (int call = 0; call < 2; ++call) {
      p.BeforeArmletCall();
      uint8_t* f = static_cast<uint8_t*>(mode == 2 ? persistent : p.GXBeginDraw());
      ASSERT_NE(f, nullptr);
      EXPECT_LE(uint64_t{reinterpret_cast<uintptr_t>(f)}, uint64_t{1} << 32);
      if (mode == 2) {
        EXPECT_EQ(p.GXPersistentFrameBuffer(), persistent);
      } else {
        EXPECT_EQ(p.GXBeginDraw(), nullptr) << "begin-draw twice";
      }
      if (call == 1) WriteUpright(mode, pattern.data(), f);
      if (mode != 2) {
        EXPECT_TRUE(p.GXEndDraw());
      }
      p.AfterArmletCall();
    }
    EXPECT_EQ(p.picture(), pattern) << mode;
    std::vector<uint16_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(m.config.shotsDir + "/frame-00002.png", shot, w, h));
    EXPECT_EQ(shot, pattern);
    EXPECT_FALSE(fs::exists(m.config.shotsDir + "/frame-00001.png"));
    EXPECT_TRUE(p.GXCloseDisplay());
    EXPECT_EQ(p.GXPersistentFrameBuffer(), nullptr);
  }
}

TEST(Headless, OneInstancePerDeviceFolder) {
  Machine first("instance");
  first.Open();
  HeadlessPlatform second(first.config);
  Window other = second.FindWindow(u"Tessalo Demo", u"Tessalo Demo");
  ASSERT_NE(other, nullptr);
  // The holder is this very process: the come-forward request lands here.
  testing::internal::CaptureStderr();
  second.SetForegroundWindow(other);
  first.Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("come forward"), std::string::npos);
  // Another folder is another device.
  Machine elsewhere("instance_other");
  elsewhere.Open();
  // Once the first window is gone the folder is free again.
  EXPECT_TRUE(first.p->DestroyWindow(first.window));
  HeadlessPlatform third(first.config);
  EXPECT_EQ(third.FindWindow(u"Tessalo Demo", u"Tessalo Demo"), nullptr);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A device file opened for writing is renamed into place in the folder
// opened at the start of the write: swapping that folder for a link out
// before the close sends nothing outside (the settings save's race).
TEST(Headless, AWriteCannotBeRedirectedOutOfTheDeviceFolder) {
  Machine m("race");
  const fs::path root = m.config.root, outside = m.config.root + "-outside";
  fs::create_directories(root / "Program Files" / "Tessalo");
  fs::remove_all(outside);
  fs::create_directories(outside / "Tessalo");
  std::ofstream(outside / "Tessalo" / "Tessalo.cfg") << "outside";
  HeadlessPlatform& p = m.Open();
  File f = p.FileOpen(u"\\Program Files\\Tessalo\\Tessalo.cfg", "wb");
  ASSERT_NE(f, nullptr);
  fs::rename(root / "Program Files", root / "Moved");
  fs::create_directory_symlink(outside, root / "Program Files");
  EXPECT_EQ(p.FileWrite("settings", 8, 1, f), 1u);
  EXPECT_EQ(p.FileClose(f), 0);
  EXPECT_EQ(ReadText(root / "Moved" / "Tessalo" / "Tessalo.cfg"), "settings");
  EXPECT_EQ(ReadText(outside / "Tessalo" / "Tessalo.cfg"), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside / "Tessalo"), {}), 1) << "no temporary outside";
}

// The lock is a flock on a plain file of the device folder: no lock can be
// made in a folder that cannot be written (said; a headless run does not
// start), and the holder removes the file when it lets go. A missing device
// folder is left to the start to report, as it has nothing to share.
TEST(Headless, TheInstanceLockIsSaidWhenItCannotBeMade) {
  Machine missing("lock_missing");
  missing.config.root += "/not-there";
  HeadlessPlatform p(missing.config);
  EXPECT_EQ(p.FindWindow(u"Tessalo Demo", u"Tessalo Demo"), nullptr);
  EXPECT_FALSE(p.instanceLockMissing());
  if (geteuid() != 0) {
    Machine readOnly("lock_read_only");
    fs::permissions(readOnly.config.root, fs::perms::owner_read | fs::perms::owner_exec);
    HeadlessPlatform q(readOnly.config);
    testing::internal::CaptureStderr();
    EXPECT_NE(q.FindWindow(u"Tessalo Demo", u"Tessalo Demo"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Permission denied; not run"), std::string::npos);
    fs::permissions(readOnly.config.root, fs::perms::owner_all);
  }
  Machine held("lock_held");
  held.Open();
  EXPECT_TRUE(fs::exists(fs::path(held.config.root) / "instance.lock"));
  EXPECT_TRUE(held.p->DestroyWindow(held.window));
  EXPECT_FALSE(fs::exists(fs::path(held.config.root) / "instance.lock"));
}

}  // namespace
