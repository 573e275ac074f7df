// The host shell (host.h): start, data and settings load, the frame loop and
// the end of a run. It reaches the machine only through platform::Platform
// and the armlet only through ArmletEnv and the program's armlet call.
#include "host/host.h"

#include <cstdio>
#include <cstring>

#include "host/report.h"

using namespace tessalo;

namespace host {

using namespace platform;

namespace {

constexpr uint8_t kDefaultKeyMap[8] = {37, 39, 38, 40, 193, 194, 195, 196};
constexpr long kSeekSet = 0, kSeekEnd = 2;

int32_t WideLength(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

void Tell(const char* what) { std::fprintf(stderr, "Tessalo host: %s\n", what); }

}  // namespace

bool FitsAddressField(const void* p, size_t size) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a + size >= a && uint64_t{a} + size <= (uint64_t{1} << 32);
}

// ---- Install folder and files ----

bool BuildInstallFolder(Host& host) {
  char16_t* folder = host.installFolder;
  std::memset(folder, 0, sizeof host.installFolder);
  folder[0] = u'\\';
  host.installFolderLength = 1;
  RegKey key = nullptr;
  const long opened =
      host.platform.RegOpenKeyEx(HKEY_LOCAL_MACHINE, host.identity.registryKey.c_str(), key);
  if (opened == ERROR_ACCESS_DENIED) return false;
  if (opened != 0) return true;
  uint32_t bytes = sizeof host.installFolder;
  const long result = host.platform.RegQueryValueEx(key, nullptr, folder, bytes);
  host.platform.RegCloseKey(key);
  const int32_t length = WideLength(folder, kInstallFolderChars);
  // "\FOLDER\" follows the value, and a file name must still fit after it.
  const std::u16string suffix = u"\\" + host.identity.installFolder + u"\\";
  const int32_t suffixLength = static_cast<int32_t>(suffix.size());
  const int folderChars = static_cast<int>(host.identity.installFolder.size());
  if (result != 0 || length > formats::LongestFolderValue(folderChars)) {
    if (result == 0) Tell("the registry's install folder is too long; using \\");
    std::memset(folder, 0, sizeof host.installFolder);
    folder[0] = u'\\';
    return true;
  }
  std::memcpy(folder + length, suffix.c_str(), (suffix.size() + 1) * sizeof(char16_t));
  host.installFolderLength = length + suffixLength;
  return true;
}

File OpenInstallFile(Host& host, const char16_t* name, const char* mode) {
  const int32_t n = WideLength(name, kInstallFolderChars);
  if (host.installFolderLength + n >= kInstallFolderChars) return nullptr;
  std::memcpy(host.installFolder + host.installFolderLength, name, (n + 1) * sizeof(char16_t));
  File file = host.platform.FileOpen(host.installFolder, mode);
  host.installFolder[host.installFolderLength] = 0;
  return file;
}

// ---- Data block ----

ArmletEnv* PlaceArmletEnv(void* at) {
  const uintptr_t a = (reinterpret_cast<uintptr_t>(at) + 3) & ~uintptr_t{3};
  ArmletEnv* env = reinterpret_cast<ArmletEnv*>(a);
  std::memset(env, 0, sizeof(ArmletEnv));
  return env;
}

void CheckArmletStarted(ArmletEnv& env) {
  if (env.firstCall != 0 && StatusWord(env) == 0) env.statusArmlet = kStatusNotStarted;
}

namespace {

// The data load of a linked armlet. Without "Data.pak" an armlet that needs
// no archive still gets its block, with no archive in it (pakSize 0).
int32_t LoadLinked(Host& host, bool archiveRequired) {
  Platform& p = host.platform;
  File file = OpenInstallFile(host, u"Data.pak", "rb");
  if (file == nullptr && archiveRequired) return 12;
  long length = 0;
  if (file != nullptr) {
    p.FileSeek(file, 0, kSeekEnd);
    length = p.FileTell(file);
    p.FileSeek(file, 0, kSeekSet);
  }
  if (length < 0) {
    p.FileClose(file);
    return 12;
  }
  // pakSize is a 32-bit field and the block must lie below 4 GiB: an archive
  // that cannot be described there cannot be held either.
  if (length > INT32_MAX - kDataBlockExtra) {
    p.FileClose(file);
    return 1;
  }
  const size_t size = static_cast<size_t>(length) + kDataBlockExtra;
  void* block = p.Malloc(size);
  if (block != nullptr && !FitsAddressField(block, size)) {
    Tell("the data block does not lie below 4 GiB");
    p.Free(block);
    block = nullptr;
  }
  if (block == nullptr) {
    if (file != nullptr) p.FileClose(file);
    return 1;
  }
  host.block = block;
  host.blockSize = size;
  if (file != nullptr) {
    const size_t items = p.FileRead(block, static_cast<size_t>(length), 1, file);
    p.FileClose(file);
    if (items != 1) return 12;  // an empty file delivers no item
  }
  ArmletEnv* env = PlaceArmletEnv(static_cast<uint8_t*>(block) + length);
  env->pakData = EnvAddress(block);
  env->pakSize = static_cast<int32_t>(length);
  env->firstCall = 1;
  env->workMemory = EnvAddress(env) + sizeof(ArmletEnv);
  host.env = env;
  return 0;
}

}  // namespace

int32_t LoadLinkedData(Host& host) { return LoadLinked(host, true); }

int32_t LoadLinkedDataIfAny(Host& host) { return LoadLinked(host, false); }

void ReleaseMallocBlock(Host& host) {
  host.platform.Free(host.block);
  host.block = nullptr;
  host.env = nullptr;
}

// ---- Settings ----

void WriteDefaultSettings(Settings& settings) {
  std::memset(&settings, 0, sizeof settings);
  std::memcpy(settings.keyMap, kDefaultKeyMap, sizeof kDefaultKeyMap);
}

void LoadSettings(Host& host) {
  Settings& settings = host.env->settings;
  bool loaded = false;
  File file = OpenInstallFile(host, u"Tessalo.cfg", "rb");
  if (file != nullptr) {
    loaded = host.platform.FileRead(&settings, sizeof settings, 1, file) == 1;
    host.platform.FileClose(file);
  }
  settings.dirty = 0;
  if (!loaded) WriteDefaultSettings(settings);
}

void SaveSettings(Host& host) {
  Settings& settings = host.env->settings;
  settings.dirty = 0;
  // The platform writes the file whole or not at all and says why it could
  // not; a settings file that was not saved makes the run a failure.
  File file = OpenInstallFile(host, u"Tessalo.cfg", "wb");
  if (file == nullptr) {
    host.failed = true;
    return;
  }
  const bool written = host.platform.FileWrite(&settings, sizeof settings, 1, file) == 1;
  if (host.platform.FileClose(file) != 0 || !written) host.failed = true;
}

// ---- Window procedure ----

intptr_t WindowProcedure(void* context, Window window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
  Host& host = *static_cast<Host*>(context);
  ArmletEnv* env = host.env;
  if (env == nullptr) return host.platform.DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS: host.focus = 1; return 0;
    case WM_KILLFOCUS: host.focus = 0; return 0;
    case WM_QUIT: env->statusArmlet = kStatusQuit; return 0;
    case WM_KEYDOWN: {
      const uint8_t code = static_cast<uint8_t>(wParam & 0xFF);
      if (code == VK_F21) return 0;
      env->lastKey = code;
      env->keyDown[code] = 1;
      return 0;
    }
    case WM_KEYUP: env->keyDown[wParam & 0xFF] = 0; return 0;
    case WM_LBUTTONDOWN:
      env->stylusDown = 1;
      [[fallthrough]];
    case WM_MOUSEMOVE: {
      const uint32_t point = static_cast<uint32_t>(lParam);
      env->stylusX = static_cast<int16_t>(point & 0xFFFF);
      env->stylusY = static_cast<int16_t>(point >> 16);
      return 0;
    }
    case WM_LBUTTONUP: env->stylusUp = 1; return 0;
    default: return host.platform.DefWindowProc(window, message, wParam, lParam);
  }
}

// ---- Frame loop ----

bool RunFrame(Host& host) {
  Platform& p = host.platform;
  ArmletEnv& env = *host.env;
  p.BeforeArmletCall();
  bool called = true;
  if (env.displayMode == 2) {
    called = host.program.CallArmlet(host);
  } else {
    env.tickNow = p.GetTickCount();
    void* frame = p.GXBeginDraw();
    if (frame == nullptr || !FitsAddressField(frame, 1)) {
      Tell(frame == nullptr ? "the display gave no frame buffer" :
                              "the frame buffer does not lie below 4 GiB");
      return false;
    }
    env.frameBuffer = EnvAddress(frame);
    called = host.program.CallArmlet(host);
    p.GXEndDraw();
  }
  p.AfterArmletCall();
  // A call that faulted or hung ends the loop; its report is shown at the end.
  return called;
}

namespace {

// Opens display and input for the frame loop. false (told on stderr, and
// whatever was opened closed again) when the loop cannot run.
bool OpenDisplayAndInput(Host& host) {
  Platform& p = host.platform;
  if (!p.GXOpenDisplay(host.window, GX_FULLSCREEN)) {
    Tell("cannot open the display");
    return false;
  }
  if (!p.GXOpenInput()) {
    Tell("cannot open the input");
    p.GXCloseDisplay();
    return false;
  }
  const int mode = p.GXDisplayMode();
  if (mode < 0 || mode > 2) {
    Tell("the display offers an unknown frame-buffer layout");
  } else if (mode == 2) {
    // The loop never calls begin-draw in this layout: the one buffer of the
    // display session is stored now, so no null address reaches the present.
    void* frame = p.GXPersistentFrameBuffer();
    if (frame != nullptr && FitsAddressField(frame, 1)) {
      host.env->frameBuffer = EnvAddress(frame);
      host.env->displayMode = 2;
      return true;
    }
    Tell("the display gave no frame buffer");
  } else {
    host.env->displayMode = static_cast<int16_t>(mode);
    return true;
  }
  p.GXCloseInput();
  p.GXCloseDisplay();
  return false;
}

}  // namespace

bool HostOpen(Host& host) {
  Platform& p = host.platform;
  const char16_t* const windowName = host.identity.windowTitle.c_str();
  if (Window other = p.FindWindow(windowName, windowName)) {
    p.SetForegroundWindow(other);
    host.secondInstance = true;
    return false;
  }
  const WindowClass windowClass{CS_HREDRAW | CS_VREDRAW, WindowProcedure, &host, windowName};
  if (!p.RegisterClass(windowClass)) {
    Tell("cannot register the window class");
    host.failed = true;
    return false;
  }
  host.window = p.CreateWindowEx(0, windowName, windowName, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320);
  if (host.window == nullptr) {
    Tell("cannot create the window");
    host.failed = true;
    return false;
  }
  p.ShFullScreen(host.window, SHFS_HIDESIPBUTTON);
  p.ShFullScreen(host.window, SHFS_HIDESTARTICON);
  p.ShFullScreen(host.window, SHFS_HIDETASKBAR);
  p.MoveWindow(host.window, 0, 0, 240, 320, 1);
  p.ShowWindow(host.window, SW_SHOW);

  if (!BuildInstallFolder(host)) {
    // Not "no registry value": the folder to load from is unknown, and the
    // data report would name a folder that was never meant.
    Tell("the registry cannot be read; nothing is loaded");
    host.failed = true;
    return false;
  }
  host.hostError = host.program.LoadData(host);
  host.focus = 1;
  if (host.hostError != 0) {
    ShowReport(host);
    return false;
  }
  LoadSettings(host);
  if (!OpenDisplayAndInput(host)) {
    host.failed = true;
    return false;
  }
  host.displayOpen = true;
  return true;
}

StepResult HostStep(Host& host) {
  Platform& p = host.platform;
  if (!host.displayOpen) return StepResult::kEnded;
  Message message{};
  while (StatusWord(*host.env) == 0) {
    if (p.PeekMessage(message, PM_REMOVE)) {
      p.TranslateMessage(message);
      p.DispatchMessage(message);
      continue;
    }
    if (!host.focus) return StepResult::kIdle;
    if (!RunFrame(host)) {
      host.failed = host.callFailure.empty();
      return StepResult::kEnded;
    }
    return StatusWord(*host.env) == 0 ? StepResult::kRan : StepResult::kEnded;
  }
  return StepResult::kEnded;
}

void HostFinish(Host& host) {
  Platform& p = host.platform;
  if (host.window == nullptr) return;  // a second start, or no window: nothing to end
  if (host.displayOpen) {
    host.displayOpen = false;
    p.GXCloseInput();
    p.GXCloseDisplay();
    if (!host.failed && (StatusWord(*host.env) != kStatusQuit || !host.callFailure.empty())) {
      ShowReport(host);
    }
  }
  if (host.env != nullptr && host.env->settings.dirty) SaveSettings(host);
  if (host.block != nullptr) host.program.ReleaseBlock(host);
  p.DestroyWindow(host.window);
  host.window = nullptr;
  p.InvalidateRect(nullptr);
}

int HostStart(Host& host) {
  if (HostOpen(host)) {
    while (HostStep(host) != StepResult::kEnded) {
    }
  }
  HostFinish(host);
  return 0;
}

int ExitStatus(const Host& host) {
  if (host.secondInstance) return 0;
  return host.reportShown || host.failed ? 1 : 0;
}

}  // namespace host
