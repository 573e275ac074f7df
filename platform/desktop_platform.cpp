#include "platform/desktop_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/device_folder.h"
#include "platform/frame_layout.h"
#include "platform/low_memory.h"
#include "platform/png_file.h"
#include "platform/quit_signal.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

// Handles are addresses of these tokens; the value says which window.
int g_ownWindowToken = 1;
int g_otherWindowToken = 2;
pid_t g_otherWindowProcess = 0;

Window OwnWindow() { return reinterpret_cast<Window>(&g_ownWindowToken); }
Window OtherWindow() { return reinterpret_cast<Window>(&g_otherWindowToken); }

FILE* AsFile(File f) { return reinterpret_cast<FILE*>(f); }

}  // namespace

DesktopPlatform::DesktopPlatform(const DesktopConfig& config)
    : config_(config), step_(config.tickMs) {}

DesktopPlatform::~DesktopPlatform() {
  if (displayBlock_ != nullptr) FreeLow(displayBlock_);
  ReleaseInstanceLock(lock_);
}

namespace {

bool ScriptQuits(const std::vector<ScriptEvent>& script) {
  for (const ScriptEvent& e : script)
    if (e.kind == ScriptEvent::kQuit) return true;
  return false;
}

}  // namespace

bool DesktopPlatform::Start(std::string& error) {
  struct stat info;
  if (stat(config_.root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    std::fprintf(stderr, "%s: the device folder %s does not exist\n", config_.programName.c_str(),
                 config_.root.c_str());
  if (!config_.recordPath.empty()) {
    if (!record_.Open(config_.recordPath)) {
      error = record_.error();
      return false;
    }
    std::fprintf(record_.stream(), "# %s input record: FRAME EVENT ARGS\n",
                 config_.programName.c_str());
  }
  if (!config_.frameHashPath.empty()) {
    if (!frameHashes_.Open(config_.frameHashPath)) {
      error = frameHashes_.error();
      return false;
    }
    // The same heading from every program, so that their files compare byte for byte.
    std::fprintf(frameHashes_.stream(), "# frame hashes: CALLS FNV-1a-64 of the picture shown\n");
  }
  if (!config_.shotPath.empty() && !shot_.Open(config_.shotPath)) {
    error = shot_.error();
    return false;
  }
  InstallQuitSignals();
  if (headless() && config_.frames < 0 && !ScriptQuits(config_.script))
    std::fprintf(stderr,
                 "%s: headless without --frames or a scripted quit: runs until the program "
                 "quits or is interrupted (Ctrl-C)\n",
                 config_.programName.c_str());
  return true;
}

void DesktopPlatform::TellOutputFailure(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), error.c_str());
  outputFailed_ = true;
}

bool DesktopPlatform::Finish() {
  if (finished_) return !outputFailed_;
  finished_ = true;
  if (!config_.shotPath.empty()) {
    std::string error;
    if (picture_.empty()) {
      shot_.Abandon();
      TellOutputFailure("cannot write " + config_.shotPath + ": no frame was shown");
    } else if (!WritePng(shot_, picture_.data(), kScreenWidth, kScreenHeight, error)) {
      TellOutputFailure(error);
    }
  }
  if (config_.stats) {
    const double fps = timedMs_ > 0 ? timedCalls_ * 1000.0 / timedMs_ : 0.0;
    const double mean = timedCalls_ > 0 ? timedMs_ / timedCalls_ : 0.0;
    std::printf("timed %u frames in %.1f ms (%.1f fps), mean %.3f ms, worst %.3f ms per armlet call\n",
                timedCalls_, timedMs_, fps, mean, worstMs_);
    std::fflush(stdout);
  }
  if (record_.IsOpen() && !record_.Commit()) TellOutputFailure(record_.error());
  if (frameHashes_.IsOpen() && !frameHashes_.Commit()) TellOutputFailure(frameHashes_.error());
  return !outputFailed_;
}

// ---- Windows and messages ----

Window DesktopPlatform::FindWindow(const char16_t*, const char16_t*) {
  pid_t holder = 0;
  if (AcquireInstanceLock(config_.root, lock_, holder) != 0) return nullptr;
  g_otherWindowProcess = holder;
  return OtherWindow();
}

int DesktopPlatform::SetForegroundWindow(Window window) {
  if (window == OtherWindow()) {
    RequestForeground(g_otherWindowProcess);
  } else if (window == window_ && window_ != nullptr) {
    RaiseNativeWindow();
  }
  return 1;
}

int DesktopPlatform::RegisterClass(const WindowClass& windowClass) {
  if (windowClass.procedure == nullptr) return 0;
  class_ = windowClass;
  classRegistered_ = true;
  return 1;
}

Window DesktopPlatform::CreateWindowEx(uint32_t, const char16_t*, const char16_t* title, uint32_t, int,
                                       int, int width, int height) {
  if (!classRegistered_ || width != kScreenWidth || height != kScreenHeight) return nullptr;
  if (!OpenNativeWindow(title != nullptr ? WideToUtf8(title) : std::string())) return nullptr;
  window_ = OwnWindow();
  return window_;
}

int DesktopPlatform::ShFullScreen(Window, uint32_t) { return 1; }
int DesktopPlatform::MoveWindow(Window, int, int, int, int, int) { return 1; }
int DesktopPlatform::ShowWindow(Window, uint32_t) { return 1; }

int DesktopPlatform::PeekMessage(Message& message, uint32_t removeFlags) {
  if (TakeForegroundRequest()) RaiseNativeWindow();
  if (QuitSignal() != 0 && !signalQuitDelivered_) {
    signalQuitDelivered_ = true;
    if (!quitPosted_) Deliver(WM_QUIT, 0, 0);
  }
  if (queue_.empty()) {
    PumpNativeEvents();
    DeliverScript();
    // --frames N: the quit message once N calls are made (after that frame's script).
    if (config_.frames >= 0 && calls_ >= config_.frames && !quitPosted_) Deliver(WM_QUIT, 0, 0);
  }
  if (queue_.empty()) {
    if (polledEmpty_) {
      Idle();
    } else {
      polledEmpty_ = true;
    }
    if (queue_.empty()) return 0;
  }
  message = queue_.front();
  if (removeFlags & PM_REMOVE) queue_.pop_front();
  polledEmpty_ = false;  // the host acts on it before it can run a frame
  return 1;
}

int DesktopPlatform::TranslateMessage(const Message&) { return 0; }

intptr_t DesktopPlatform::DispatchMessage(const Message& message) {
  if (!classRegistered_) return 0;
  return class_.procedure(class_.context, message.window, message.message, message.wParam,
                          message.lParam);
}

intptr_t DesktopPlatform::DefWindowProc(Window, uint32_t, uintptr_t, intptr_t) { return 0; }

int DesktopPlatform::MessageBox(Window, const char16_t* text, const char16_t* caption,
                                uint32_t) {
  const std::string captionText = WideToUtf8(caption);
  const std::string bodyText = WideToUtf8(text);
  std::fprintf(stderr, "%s\n%s\n", captionText.c_str(), bodyText.c_str());
  std::fflush(stderr);
  ShowNativeMessageBox(captionText, bodyText);
  return 1;
}

int DesktopPlatform::DestroyWindow(Window window) {
  if (window == nullptr || window != window_) return 0;
  CloseNativeWindow();
  window_ = nullptr;
  ReleaseInstanceLock(lock_);
  return 1;
}

int DesktopPlatform::InvalidateRect(Window) { return 1; }

void DesktopPlatform::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  queue_.push_back({window_, message, wParam, lParam});
  const uint32_t frame = calls_;
  const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>(lParam >> 16 & 0xFFFF);
  switch (message) {
    case WM_LBUTTONDOWN: Record({frame, ScriptEvent::kDown, x, y}); break;
    case WM_MOUSEMOVE: Record({frame, ScriptEvent::kMove, x, y}); break;
    case WM_LBUTTONUP: Record({frame, ScriptEvent::kUp, 0, 0}); break;
    case WM_KEYDOWN: Record({frame, ScriptEvent::kKeyDown, int32_t(wParam & 0xFF), 0}); break;
    case WM_KEYUP: Record({frame, ScriptEvent::kKeyUp, int32_t(wParam & 0xFF), 0}); break;
    case WM_SETFOCUS: Record({frame, ScriptEvent::kFocus, 1, 0}); break;
    case WM_KILLFOCUS: Record({frame, ScriptEvent::kFocus, 0, 0}); break;
    case WM_QUIT:
      quitPosted_ = true;
      Record({frame, ScriptEvent::kQuit, 0, 0});
      break;
    default: break;
  }
}

void DesktopPlatform::DeliverScript() {
  const std::vector<ScriptEvent>& script = config_.script;
  while (scriptNext_ < script.size() && script[scriptNext_].frame <= calls_) {
    const ScriptEvent& e = script[scriptNext_++];
    switch (e.kind) {
      case ScriptEvent::kDown:
        lastX_ = static_cast<int16_t>(e.a), lastY_ = static_cast<int16_t>(e.b);
        Deliver(WM_LBUTTONDOWN, 1, MakePointParam(e.a, e.b));
        break;
      case ScriptEvent::kMove:
        lastX_ = static_cast<int16_t>(e.a), lastY_ = static_cast<int16_t>(e.b);
        Deliver(WM_MOUSEMOVE, 1, MakePointParam(e.a, e.b));
        break;
      case ScriptEvent::kUp: Deliver(WM_LBUTTONUP, 0, MakePointParam(lastX_, lastY_)); break;
      case ScriptEvent::kKeyDown: Deliver(WM_KEYDOWN, static_cast<uintptr_t>(e.a), 1); break;
      case ScriptEvent::kKeyUp:
        Deliver(WM_KEYUP, static_cast<uintptr_t>(e.a), intptr_t{1} << 30 | 1);
        break;
      case ScriptEvent::kFocus: Deliver(e.a ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0); break;
      case ScriptEvent::kTick: step_ = static_cast<uint32_t>(e.a); break;
      case ScriptEvent::kQuit: Deliver(WM_QUIT, 0, 0); break;
    }
  }
}

void DesktopPlatform::FastForward() {
  const std::vector<ScriptEvent>& script = config_.script;
  if (scriptNext_ < script.size()) {
    // No frames can run without the focus, so the calls the script waits
    // for would never come: deliver the next frame's events now.
    const uint32_t frame = script[scriptNext_].frame;
    const uint32_t saved = calls_;
    calls_ = frame;
    DeliverScript();
    calls_ = saved;
    return;
  }
  if (!quitPosted_) {
    std::fprintf(stderr, "%s: headless window without focus and no scripted input left; quitting\n",
                 config_.programName.c_str());
    Deliver(WM_QUIT, 0, 0);
  }
}

void DesktopPlatform::Record(const ScriptEvent& event) {
  if (!record_.IsOpen()) return;
  std::fprintf(record_.stream(), "%s\n", FormatScriptEvent(event).c_str());
}

void DesktopPlatform::SaveKeyShot() {
  if (picture_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "shot-%05u.png", calls_);
  const std::string dir = config_.shotsDir.empty() ? "." : config_.shotsDir;
  const std::string path = dir + "/" + name;
  std::string error;
  if (WritePng(path, picture_.data(), kScreenWidth, kScreenHeight, error)) {
    std::fprintf(stderr, "%s: wrote %s\n", config_.programName.c_str(), path.c_str());
  } else {
    TellOutputFailure(error);
  }
}

// ---- Registry ----

namespace {
struct OpenKey {
  std::string path;
};
}  // namespace

long DesktopPlatform::RegOpenKeyEx(uint32_t root, const char16_t* subKey, RegKey& key) {
  constexpr long kNotFound = 2;
  key = nullptr;
  if (root != HKEY_LOCAL_MACHINE || subKey == nullptr) return kNotFound;
  const std::string path = "HKEY_LOCAL_MACHINE\\" + WideToUtf8(subKey);
  if (!RegistryFile::HasKey(config_.root, path)) return kNotFound;
  key = reinterpret_cast<RegKey>(new OpenKey{path});
  return 0;
}

long DesktopPlatform::RegQueryValueEx(RegKey key, const char16_t* name, char16_t* buffer,
                                      uint32_t& bytes) {
  constexpr long kNotFound = 2, kInvalidHandle = 6, kMoreData = 234;
  if (key == nullptr) return kInvalidHandle;
  if (name != nullptr && name[0] != 0) return kNotFound;  // only default values are kept
  const auto value =
      RegistryFile::DefaultValue(config_.root, reinterpret_cast<OpenKey*>(key)->path);
  if (!value) return kNotFound;
  const std::u16string wide = Utf8ToWide(*value);
  const uint32_t needed = static_cast<uint32_t>((wide.size() + 1) * 2);
  if (buffer == nullptr || bytes < needed) {
    bytes = needed;
    return kMoreData;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  bytes = needed;
  return 0;
}

long DesktopPlatform::RegCloseKey(RegKey key) {
  if (key == nullptr) return 6;
  delete reinterpret_cast<OpenKey*>(key);
  return 0;
}

// ---- Files ----

File DesktopPlatform::FileOpen(const char16_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  const auto hostPath = ResolveDevicePath(config_.root, path);
  if (!hostPath) return nullptr;
  // Paths stay inside the device folder, links included.
  const std::string relative = RelativeToRoot(config_.root, *hostPath);
  if (std::strchr(mode, 'w') != nullptr) {
    // Written whole under a temporary name and renamed into place at close.
    if (!WritableBeneath(config_.root, relative)) {
      std::fprintf(stderr, "%s: cannot write %s: it leads out of the device folder\n",
                   config_.programName.c_str(), hostPath->c_str());
      return nullptr;
    }
    auto out = std::make_unique<OutputFile>();
    if (!out->Open(*hostPath)) {
      std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), out->error().c_str());
      return nullptr;
    }
    FILE* stream = out->stream();
    writing_[stream] = std::move(out);
    return reinterpret_cast<File>(stream);
  }
  if (std::strchr(mode, 'r') == nullptr || std::strchr(mode, '+') != nullptr) return nullptr;
  const int fd = OpenBeneath(config_.root, relative, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) close(fd);
  return reinterpret_cast<File>(stream);
}

int DesktopPlatform::FileSeek(File file, long offset, int whence) {
  return std::fseek(AsFile(file), offset, whence);
}
long DesktopPlatform::FileTell(File file) { return std::ftell(AsFile(file)); }
size_t DesktopPlatform::FileRead(void* buffer, size_t size, size_t count, File file) {
  return std::fread(buffer, size, count, AsFile(file));
}
size_t DesktopPlatform::FileWrite(const void* buffer, size_t size, size_t count, File file) {
  return std::fwrite(buffer, size, count, AsFile(file));
}
int DesktopPlatform::FileClose(File file) {
  const auto written = writing_.find(AsFile(file));
  if (written == writing_.end()) return std::fclose(AsFile(file));
  std::unique_ptr<OutputFile> out = std::move(written->second);
  writing_.erase(written);
  if (out->Commit()) return 0;
  std::fprintf(stderr, "%s: %s\n", config_.programName.c_str(), out->error().c_str());
  return EOF;
}

// ---- Memory ----

void* DesktopPlatform::Malloc(size_t size) {
  void* p = AllocateLow(size, false);
  if (p == nullptr)
    std::fprintf(stderr, "%s: cannot place %zu bytes below 4 GiB\n", config_.programName.c_str(),
                 size);
  return p;
}
void DesktopPlatform::Free(void* block) {
  if (block != nullptr) FreeLow(block);
}
void* DesktopPlatform::VirtualAlloc(size_t size) {
  void* p = AllocateLow(size, true);
  if (p == nullptr)
    std::fprintf(stderr, "%s: cannot place %zu executable bytes below 4 GiB\n",
                 config_.programName.c_str(), size);
  return p;
}
int DesktopPlatform::VirtualFree(void* block) { return FreeLow(block) ? 1 : 0; }

// ---- Tick ----

// The real clock reads 0 at its first reading, so that a recorded session
// and its headless replay see the same tick values.
uint32_t DesktopPlatform::ElapsedSinceFirstCall() {
  if (!clockStarted_) {
    clockStarted_ = true;
    firstCallMs_ = NativeMilliseconds();
    return 0;
  }
  return NativeMilliseconds() - firstCallMs_;
}

uint32_t DesktopPlatform::GetTickCount() {
  const uint32_t now = (headless() && !config_.realClock) ? clock_ : ElapsedSinceFirstCall();
  tickRead_ = true;
  tickThisCall_ = now;
  return now;
}

// ---- Display and input ----

int DesktopPlatform::GXOpenDisplay(Window, uint32_t) {
  if (displayOpen_) return 0;
  displayBlock_ = static_cast<uint8_t*>(AllocateLow(kFrameBufferBytes, false));
  if (displayBlock_ == nullptr) return 0;
  std::memset(displayBlock_, 0, kFrameBufferBytes);
  displayOpen_ = true;
  return 1;
}

int DesktopPlatform::GXOpenInput() {
  inputOpen_ = true;
  return 1;
}

int DesktopPlatform::GXDisplayMode() { return config_.displayMode; }

void* DesktopPlatform::GXPersistentFrameBuffer() {
  if (!displayOpen_ || config_.displayMode != 2) return nullptr;
  return displayBlock_ + FrameOrigin(2);
}

void* DesktopPlatform::GXBeginDraw() {
  if (!displayOpen_ || drawing_) return nullptr;
  drawing_ = true;
  return displayBlock_ + FrameOrigin(config_.displayMode);
}

int DesktopPlatform::GXEndDraw() {
  if (!drawing_) return 0;
  drawing_ = false;
  return 1;
}

int DesktopPlatform::GXCloseInput() {
  inputOpen_ = false;
  return 1;
}

int DesktopPlatform::GXCloseDisplay() {
  if (!displayOpen_) return 0;
  FreeLow(displayBlock_);
  displayBlock_ = nullptr;
  displayOpen_ = false;
  drawing_ = false;
  return 1;
}

uint64_t PictureHash(const std::vector<uint16_t>& picture) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const uint16_t pixel : picture) {
    h = (h ^ (pixel & 0xFFu)) * 0x100000001B3ull;
    h = (h ^ (pixel >> 8)) * 0x100000001B3ull;
  }
  return h;
}

// ---- The bracket around each call ----

void DesktopPlatform::BeforeArmletCall() {
  polledEmpty_ = false;
  tickRead_ = false;
  if (calls_ > 0) clock_ += step_;  // headless: 0 at the first call, then a step per call
  callStart_ = std::chrono::steady_clock::now();
}

void DesktopPlatform::AfterArmletCall() {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - callStart_)
          .count();
  const uint32_t call = calls_++;
  if (call > 0) {  // the first call is the armlet's start-up, not a frame
    timedMs_ += ms;
    ++timedCalls_;
    if (ms > worstMs_) worstMs_ = ms;
  }
  if (tickRead_) {
    if (call > 0) {
      const uint32_t step = tickThisCall_ - tickLastCall_;
      if (static_cast<int64_t>(step) != recordedStep_) {
        recordedStep_ = step;
        Record({call, ScriptEvent::kTick, static_cast<int32_t>(step), 0});
      }
    }
    tickLastCall_ = tickThisCall_;
  }
  if (displayOpen_) {
    picture_.resize(kScreenPixels);
    ReadUpright(config_.displayMode, displayBlock_ + FrameOrigin(config_.displayMode),
                picture_.data());
    ShowPicture(picture_.data());
    if (frameHashes_.IsOpen())
      std::fprintf(frameHashes_.stream(), "%05u %016llx\n", calls_,
                   static_cast<unsigned long long>(PictureHash(picture_)));
    if (!config_.shotsDir.empty() && config_.every > 0 && calls_ % config_.every == 0 &&
        !shotsFailed_) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05u.png", calls_);
      std::string error;
      if (!WritePng(config_.shotsDir + "/" + name, picture_.data(), kScreenWidth, kScreenHeight,
                    error)) {
        // One message, not one per frame: the folder will not take the next ones either.
        TellOutputFailure(error + "; no further --shots frames written");
        shotsFailed_ = true;
      }
    }
  }
}

}  // namespace platform
