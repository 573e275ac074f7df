// The machine's windows and message queue: the single-instance
// lock behind the window search, native events and scripted input turned
// into device messages (and recorded for --record), the quit after --frames
// or a signal, and the headless fast-forward through the script.
#include "platform/machine/machine_platform.h"

#include "platform/machine/frame_layout.h"
#include "platform/machine/quit_signal.h"
#include "platform/machine/wide_text.h"

namespace platform {

namespace {

// Handles are addresses of these tokens; the value says which window.
int g_ownWindowToken = 1;
int g_otherWindowToken = 2;
pid_t g_otherWindowProcess = 0;

Window OwnWindow() { return reinterpret_cast<Window>(&g_ownWindowToken); }
Window OtherWindow() { return reinterpret_cast<Window>(&g_otherWindowToken); }

}  // namespace

// ---- Windows and messages ----

Window MachinePlatform::FindWindow(const char16_t*, const char16_t*) {
  pid_t holder = 0;
  const int got = AcquireInstanceLock(config_.root, lock_, holder);
  if (got == 1) return nullptr;
  // No device folder at all: nothing there to share, and the start goes on
  // to say what is missing and how to make one.
  if (got < 0 && lock_.noFolder) return nullptr;
  if (got < 0) {
    // Without the lock a second start on this folder would run beside this
    // one. A window may still run, said so; a headless run, which nobody
    // watches, ends as when the folder is in use.
    lockMissing_ = true;
    std::fprintf(stderr, "%s: %s; %s\n", config_.programName.c_str(), lock_.problem.c_str(),
                 headless() ? "not run" : "running without it (a second start is not stopped)");
    if (!headless()) return nullptr;
    holder = 0;
  }
  g_otherWindowProcess = holder;
  return OtherWindow();
}

int MachinePlatform::SetForegroundWindow(Window window) {
  if (window == OtherWindow()) {
    RequestForeground(g_otherWindowProcess);
  } else if (window == window_ && window_ != nullptr) {
    RaiseNativeWindow();
  }
  return 1;
}

int MachinePlatform::RegisterClass(const WindowClass& windowClass) {
  if (windowClass.procedure == nullptr) return 0;
  class_ = windowClass;
  classRegistered_ = true;
  return 1;
}

Window MachinePlatform::CreateWindowEx(uint32_t, const char16_t*, const char16_t* title, uint32_t, int,
                                       int, int width, int height) {
  if (!classRegistered_ || width != kScreenWidth || height != kScreenHeight) return nullptr;
  if (!OpenNativeWindow(title != nullptr ? WideToUtf8(title) : std::string())) return nullptr;
  window_ = OwnWindow();
  return window_;
}

int MachinePlatform::ShFullScreen(Window, uint32_t) { return 1; }
int MachinePlatform::MoveWindow(Window, int, int, int, int, int) { return 1; }
int MachinePlatform::ShowWindow(Window, uint32_t) { return 1; }

int MachinePlatform::PeekMessage(Message& message, uint32_t removeFlags) {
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

int MachinePlatform::TranslateMessage(const Message&) { return 0; }

intptr_t MachinePlatform::DispatchMessage(const Message& message) {
  if (!classRegistered_) return 0;
  return class_.procedure(class_.context, message.window, message.message, message.wParam,
                          message.lParam);
}

intptr_t MachinePlatform::DefWindowProc(Window, uint32_t, uintptr_t, intptr_t) { return 0; }

int MachinePlatform::MessageBox(Window, const char16_t* text, const char16_t* caption,
                                uint32_t) {
  const std::string captionText = WideToUtf8(caption);
  const std::string bodyText = WideToUtf8(text);
  std::fprintf(stderr, "%s\n%s\n", captionText.c_str(), bodyText.c_str());
  std::fflush(stderr);
  ShowNativeMessageBox(captionText, bodyText);
  return 1;
}

int MachinePlatform::DestroyWindow(Window window) {
  if (window == nullptr || window != window_) return 0;
  CloseNativeWindow();
  window_ = nullptr;
  ReleaseInstanceLock(lock_);
  return 1;
}

int MachinePlatform::InvalidateRect(Window) { return 1; }

void MachinePlatform::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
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

void MachinePlatform::DeliverScript() {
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

void MachinePlatform::FastForward() {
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

void MachinePlatform::Record(const ScriptEvent& event) {
  if (!record_.IsOpen()) return;
  std::fprintf(record_.stream(), "%s\n", FormatScriptEvent(event).c_str());
}

}  // namespace platform
