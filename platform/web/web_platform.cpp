// The web backend (web_platform.h). Platform layer: Emscripten's browser
// calls and file system (the page's data and its IndexedDB folder) and the
// standard library.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/device_folder.h"
#include "platform/machine/frame_layout.h"
#include "platform/files/output_file.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#screen";

bool Writes(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  WebPlatform& p = *static_cast<WebPlatform*>(data);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (e->button != 0 || p.stylusHeld) return EM_FALSE;
    p.stylusHeld = true;
    p.Stylus(WM_LBUTTONDOWN, e->clientX, e->clientY);
    return EM_TRUE;
  }
  if (!p.stylusHeld || p.touchId >= 0) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    p.Stylus(WM_MOUSEMOVE, e->clientX, e->clientY);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0) {
    p.stylusHeld = false;
    p.Stylus(WM_LBUTTONUP, e->clientX, e->clientY);
  }
  return EM_FALSE;
}

// The first finger on the canvas is the stylus until it is lifted. Taking
// the event keeps the browser from scrolling and from sending mouse events
// for the same touch.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  WebPlatform& p = *static_cast<WebPlatform*>(data);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (p.stylusHeld) continue;
      p.stylusHeld = true;
      p.touchId = static_cast<int>(t.identifier);
      p.Stylus(WM_LBUTTONDOWN, t.clientX, t.clientY);
    } else if (static_cast<int>(t.identifier) == p.touchId) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        p.Stylus(WM_MOUSEMOVE, t.clientX, t.clientY);
      } else {
        p.stylusHeld = false;
        p.touchId = -1;
        p.Stylus(WM_LBUTTONUP, t.clientX, t.clientY);
      }
    }
  }
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
  // Browser shortcuts (reload, close, zoom) stay the browser's.
  if (e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
  bool handled = false;
  static_cast<WebPlatform*>(data)->Key(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat,
                                       handled);
  return handled ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* data) {
  static_cast<WebPlatform*>(data)->Focus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

}  // namespace

WebPlatform::WebPlatform(const MachineConfig& config, const WebConfig& web)
    : MachinePlatform(config), web_(web) {}

WebPlatform::~WebPlatform() { CloseNativeWindow(); }

bool WebPlatform::OpenNativeWindow(const std::string& title) {
  EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
  windowOpen_ = true;
  // A replay takes its input from the script alone, as the headless runner does.
  if (web_.scripted) return true;
  void* self = this;
  emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnKey);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnFocus);
  return true;
}

void WebPlatform::CloseNativeWindow() {
  if (!windowOpen_) return;
  windowOpen_ = false;
  if (!web_.scripted) emscripten_html5_remove_all_event_listeners();
}

void WebPlatform::PageClosing() { Deliver(WM_QUIT, 0, 0); }

void WebPlatform::Stylus(uint32_t message, double clientX, double clientY) {
  double rect[4] = {};  // left, top, width, height of the canvas on the page
  EM_ASM(
      {
        var r = document.getElementById('screen').getBoundingClientRect();
        HEAPF64[($0 >> 3) + 0] = r.left;
        HEAPF64[($0 >> 3) + 1] = r.top;
        HEAPF64[($0 >> 3) + 2] = r.width;
        HEAPF64[($0 >> 3) + 3] = r.height;
      },
      rect);
  int x = 0, y = 0;
  WebStylusPoint(clientX - rect[0], clientY - rect[1], rect[2], rect[3], x, y);
  Deliver(message, message == WM_LBUTTONUP ? 0 : 1, MakePointParam(x, y));
}

void WebPlatform::Key(const char* code, bool down, bool repeat, bool& handled) {
  const uint8_t key = WebVirtualKey(code);
  handled = key != 0;
  if (key == 0) return;
  if (!down) {
    Deliver(WM_KEYUP, key, intptr_t{1} << 30 | 1);
  } else if (!repeat) {  // held keys repeat in the browser; one press is one message here
    Deliver(WM_KEYDOWN, key, 1);
  }
}

void WebPlatform::PageKey(const char* code, bool down) {
  if (web_.scripted) return;  // a replay takes no input of the page's
  bool handled = false;
  Key(code, down, false, handled);
}

void WebPlatform::PumpNativeEvents() {
  if (web_.scripted) return;
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  for (int i = 0; i < 4; ++i) {
    EmscriptenGamepadEvent pad{};
    std::vector<bool> buttons;
    std::vector<double> axes;
    if (i < count && emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
        pad.connected) {
      for (int b = 0; b < pad.numButtons && b < 64; ++b) buttons.push_back(pad.digitalButton[b]);
      for (int a = 0; a < pad.numAxes && a < 64; ++a) axes.push_back(pad.axis[a]);
    }
    for (const GamepadKeys::Change& c : pads_[i].Update(buttons, axes))
      Deliver(c.down ? WM_KEYDOWN : WM_KEYUP, c.code, c.down ? 1 : (intptr_t{1} << 30 | 1));
  }
}

void WebPlatform::ShowPicture(const uint16_t* upright) {
  rgba_.resize(size_t{kScreenPixels} * 4);
  uint8_t* out = rgba_.data();
  for (int i = 0; i < kScreenPixels; ++i, out += 4) {
    const uint32_t p = upright[i];
    const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
    out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
    out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
    out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
    out[3] = 255;
  }
  EM_ASM(
      {
        if (!Module.screenContext) {
          Module.screenContext = document.getElementById('screen').getContext('2d');
          Module.screenImage = Module.screenContext.createImageData($1, $2);
        }
        Module.screenImage.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
        Module.screenContext.putImageData(Module.screenImage, 0, 0);
      },
      rgba_.data(), kScreenWidth, kScreenHeight);
}

void WebPlatform::AfterArmletCall() {
  MachinePlatform::AfterArmletCall();
  char line[40] = {};
  if (web_.frameHashes && !picture().empty())
    std::snprintf(line, sizeof line, "%05u %016llx", calls(),
                  static_cast<unsigned long long>(PictureHash(picture())));
  EM_ASM(
      {
        Module.calls = $0;
        if ($0 == 2 && Module.firstMenuFrameMs === undefined)
          Module.firstMenuFrameMs = performance.now();
        if ($1) (Module.frameHashes = Module.frameHashes || []).push(UTF8ToString($1));
      },
      calls(), line[0] != 0 ? line : nullptr);
}

uint32_t WebPlatform::NativeMilliseconds() {
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

void WebPlatform::ShowNativeMessageBox(const std::string& caption, const std::string& text) {
  EM_ASM(
      {
        if (Module.showReport) Module.showReport(UTF8ToString($0), UTF8ToString($1));
      },
      caption.c_str(), text.c_str());
}

// Without the focus no frame runs. A replay goes on with the script, as the
// headless runner does; a page waits for the browser's next frame.
void WebPlatform::Idle() {
  if (web_.scripted) FastForward();
}

// ---- Files that persist ----

File WebPlatform::FileOpen(const char16_t* path, const char* mode) {
  File file = MachinePlatform::FileOpen(path, mode);
  if (file != nullptr && Writes(mode)) {
    if (const auto hostPath = ResolveDevicePath(config_.root, path)) written_[file] = *hostPath;
  }
  return file;
}

int WebPlatform::FileClose(File file) {
  const int result = MachinePlatform::FileClose(file);
  const auto it = written_.find(file);
  if (it != written_.end()) {
    const std::string hostPath = it->second;
    written_.erase(it);
    if (result == 0) Persist(hostPath);
  }
  return result;
}

void WebPlatform::Persist(const std::string& hostPath) {
  const std::string& root = config_.root;
  if (hostPath.size() <= root.size() || hostPath.compare(0, root.size(), root) != 0 ||
      hostPath[root.size()] != '/')
    return;
  const std::string target = web_.persistRoot + hostPath.substr(root.size());
  std::ifstream in(hostPath, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const std::string folder = target.substr(0, target.rfind('/'));
  if (!in.good() && !in.eof()) {
    error = "cannot read " + hostPath;
  } else if (MakeFolders(folder, error) &&
             WriteWholeFile(target, bytes.data(), bytes.size(), error)) {
    EM_ASM({
      if (Module.persistSync) Module.persistSync();
    });
    return;
  }
  std::fprintf(stderr, "%s: not kept for the next visit: %s\n", config_.programName.c_str(),
               error.c_str());
}

}  // namespace platform
