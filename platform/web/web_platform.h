// The web backend (Emscripten): the machine in a web page. The
// 240 x 320 picture goes to the page's <canvas id="screen"> (the page scales
// it to the largest integer size that fits, pixelated, letterboxed); mouse
// and touch on the canvas are the stylus in back-buffer pixels; keys follow
// the window's key table; the Gamepad API maps as the desktop's gamepad;
// the window's focus and blur are the focus messages and the page's close
// is the quit message. The tick is the browser's monotonic clock, or the
// fixed step of the headless runner for tests and replays.
//
// Files: the device folder is the packed page data (mounted by the page at
// config.root); every file the program writes there is also copied into the
// persistent folder (the page mounts IndexedDB there and restores it into
// the device folder before the start), which is synced to IndexedDB after
// every write, so the settings and the registry survive a reload.
#pragma once
#include <map>
#include <string>

#include "platform/machine/machine_platform.h"
#include "platform/web/web_input.h"

namespace platform {

struct WebConfig {
  std::string persistRoot = "/persist";  // the folder kept in IndexedDB
  bool fixedTick = false;                // the tick advances by tickMs per call
  bool frameHashes = false;              // Module.frameHashes gets one line per frame shown
  bool scripted = false;                 // input from the script only: the page's is not taken
};

class WebPlatform : public MachinePlatform {
 public:
  WebPlatform(const MachineConfig& config, const WebConfig& web);
  ~WebPlatform() override;
  // A page is watched, never headless (no "interrupt with Ctrl-C" notice,
  // no refusal for a lock); its tick follows the browser's clock unless the
  // page is given a tick.
  bool headless() const override { return false; }
  bool fixedTick() const override { return web_.fixedTick; }

  // The page is being closed: the quit message is queued.
  void PageClosing();

  File FileOpen(const char16_t* path, const char* mode) override;
  int FileClose(File file) override;
  void AfterArmletCall() override;

 protected:
  bool OpenNativeWindow(const std::string& title) override;
  void CloseNativeWindow() override;
  void PumpNativeEvents() override;
  void ShowPicture(const uint16_t* upright) override;
  uint32_t NativeMilliseconds() override;
  void ShowNativeMessageBox(const std::string& caption, const std::string& text) override;
  void RaiseNativeWindow() override {}
  void Idle() override;

 private:
  // Copies a device-folder file just written into the persistent folder and
  // starts the sync to IndexedDB. Failures are told on the console.
  void Persist(const std::string& hostPath);

 public:  // for the browser's event callbacks
  void Stylus(uint32_t message, double x, double y);
  void Key(const char* code, bool down, bool repeat, bool& handled);
  // A key of the page's on-screen controls, by its KeyboardEvent.code:
  // the same messages as the keyboard's key.
  void PageKey(const char* code, bool down);
  void Focus(bool gained) { Deliver(gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0); }
  bool stylusHeld = false;
  int touchId = -1;

 private:
  const WebConfig web_;
  std::map<File, std::string> written_;  // open files written, by their host path
  std::vector<uint8_t> rgba_;
  GamepadKeys pads_[4];
  bool windowOpen_ = false;
};

}  // namespace platform
