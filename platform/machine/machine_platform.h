// The machine behind the Platform interface: the handheld as every backend
// runs it (the SDL window, headless, the web page, the board). Files and
// registry of the device folder, memory below 4 GiB, the single-instance
// lock, the message queue (native events, scripted input, the quit after
// --frames), the tick, the display's frame buffer in the chosen layout,
// shots, --record and --stats. A backend adds only the native side: window,
// events, showing the picture, real clock, message box, and says whether
// anyone watches the run and how its tick advances.
#pragma once
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/desktop_paths.h"
#include "platform/machine/input_script.h"
#include "platform/machine/instance_lock.h"
#include "platform/files/output_file.h"
#include "platform/platform.h"

namespace platform {

struct MachineConfig {
  std::string root;               // the device folder
  std::string programName = "enginedemo";
  std::string application = kSystemApplication;  // screenshot folder and names (desktop_paths.h)
  int displayMode = 0;            // frame-buffer layout offered, 0..2
  uint32_t tickMs = 40;           // headless tick step
  bool realClock = false;         // headless: tick follows the machine clock
  int64_t frames = -1;            // post the quit message after N calls; -1 never
  std::vector<ScriptEvent> script;
  std::string shotPath;           // --shot: last frame shown
  std::string shotsDir;           // --shots DIR
  std::string screenshotDir;      // --screenshot-dir: where F12 writes ("" = the pictures folder)
  int every = 0;                  // --every K
  bool stats = false;
  std::string recordPath;
  int scale = 0;                  // window backend; 0 = as the window was left, else 2
  bool fullscreen = false;        // start full screen (else as the window was left)
  int fps = 0;                    // window: frames a second at most; 0 = the display's rate
  bool uncapped = false;          // window: no pacing at all
  std::string frameHashPath;      // --frame-hashes: one hash line per frame shown
  const uint8_t* iconRgba = nullptr;  // window icon, iconSize squared RGBA pixels
  int iconSize = 0;
};

enum class Backend { kAuto, kHeadless, kWindow };

// FNV-1a (64 bits) of a 240 x 320 RGB565 picture, each pixel low byte first:
// the same value for the same picture on every machine.
uint64_t PictureHash(const std::vector<uint16_t>& picture);

class MachinePlatform : public Platform {
 public:
  explicit MachinePlatform(const MachineConfig& config);
  ~MachinePlatform() override;

  // Makes the --shots folder and opens the files of --record,
  // --frame-hashes and --shot, so that a path that cannot be written ends
  // the run before it starts, and takes SIGINT and SIGTERM as the quit
  // message. false + "cannot write PATH: REASON".
  bool Start(std::string& error);
  // After the host has returned: writes --shot, prints --stats, completes the
  // record and the frame hashes. Returns false when any file the run wrote
  // (these, --shots or an F12 shot) could not be written; each failure has
  // been told on standard error.
  bool Finish();
  // Nobody watches the run (no window, no page): it is driven by its script
  // and its frame count alone, so a device folder that cannot be locked, or
  // that another instance holds, ends it instead of being shared.
  virtual bool headless() const = 0;
  // true when the start found no way to lock the device folder (said on
  // standard error); a headless run then did not start.
  bool instanceLockMissing() const { return lockMissing_; }
  // The tick advances by a fixed step per call (--tick-ms) instead of
  // following the clock (unless --real-clock asks for the clock): each
  // backend says, apart from whether anyone watches it.
  virtual bool fixedTick() const = 0;
  // The picture last shown (240 x 320 upright RGB565), empty before any.
  const std::vector<uint16_t>& picture() const { return picture_; }
  uint32_t calls() const { return calls_; }

  Window FindWindow(const char16_t* className, const char16_t* title) override;
  int SetForegroundWindow(Window window) override;
  int RegisterClass(const WindowClass& windowClass) override;
  Window CreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* title,
                        uint32_t style, int x, int y, int width, int height) override;
  int ShFullScreen(Window window, uint32_t state) override;
  int MoveWindow(Window window, int x, int y, int width, int height, int repaint) override;
  int ShowWindow(Window window, uint32_t showCommand) override;
  int PeekMessage(Message& message, uint32_t removeFlags) override;
  int TranslateMessage(const Message& message) override;
  intptr_t DispatchMessage(const Message& message) override;
  intptr_t DefWindowProc(Window window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override;
  int MessageBox(Window window, const char16_t* text, const char16_t* caption,
                 uint32_t type) override;
  int DestroyWindow(Window window) override;
  int InvalidateRect(Window window) override;
  long RegOpenKeyEx(uint32_t root, const char16_t* subKey, RegKey& key) override;
  long RegQueryValueEx(RegKey key, const char16_t* name, char16_t* buffer,
                       uint32_t& bytes) override;
  long RegCloseKey(RegKey key) override;
  File FileOpen(const char16_t* path, const char* mode) override;
  int FileSeek(File file, long offset, int whence) override;
  long FileTell(File file) override;
  size_t FileRead(void* buffer, size_t size, size_t count, File file) override;
  size_t FileWrite(const void* buffer, size_t size, size_t count, File file) override;
  int FileClose(File file) override;
  void* Malloc(size_t size) override;
  void Free(void* block) override;
  void* VirtualAlloc(size_t size) override;
  int VirtualFree(void* block) override;
  uint32_t GetTickCount() override;
  int GXOpenDisplay(Window window, uint32_t flags) override;
  int GXOpenInput() override;
  int GXDisplayMode() override;
  void* GXPersistentFrameBuffer() override;
  void* GXBeginDraw() override;
  int GXEndDraw() override;
  int GXCloseInput() override;
  int GXCloseDisplay() override;
  void BeforeArmletCall() override;
  void AfterArmletCall() override;

 protected:
  // Native side of a backend.
  virtual bool OpenNativeWindow(const std::string& title) = 0;
  virtual void CloseNativeWindow() = 0;
  virtual void PumpNativeEvents() = 0;     // calls Deliver for each event
  // Shows the picture just read (240 x 320 upright RGB565, the same pixels
  // as picture()); the backend keeps what it needs of it.
  virtual void ShowPicture(const uint16_t* upright) = 0;
  virtual uint32_t NativeMilliseconds() = 0;
  virtual void ShowNativeMessageBox(const std::string& caption, const std::string& text) = 0;
  virtual void RaiseNativeWindow() = 0;
  // Nothing to deliver and no frame since the last poll: the window has no
  // focus. The window waits a little for events; headless fast-forwards.
  virtual void Idle() = 0;

  // Queues a message from the user (native event or script) and records it.
  void Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Headless idle: delivers the next scripted frame's events at once, or the
  // quit message when none remain. Returns what it did, for the note.
  void FastForward();
  // Saves the picture as a PNG under a new date-and-time name in
  // --screenshot-dir or the user's pictures folder (F12), and says where.
  void SaveKeyShot();

  const MachineConfig config_;
  Window window_ = nullptr;
  std::vector<uint16_t> picture_;

  // Says "PROGRAM: ERROR" and makes the run a failure (exit status 1).
  void TellOutputFailure(const std::string& error);

 private:
  void DeliverScript();
  // Removes our own stale temporaries of the device file `relative`
  // (".NAME.XXXXXX" beside it) while this program holds the folder's lock.
  void SweepStaleTemporaries(const std::string& relative);
  void Record(const ScriptEvent& event);
  uint32_t ElapsedSinceFirstCall();

  WindowClass class_{};
  bool classRegistered_ = false;
  InstanceLock lock_;
  bool lockMissing_ = false;
  std::deque<Message> queue_;
  size_t scriptNext_ = 0;
  bool quitPosted_ = false;
  bool polledEmpty_ = false;   // an empty poll since the last call
  uint32_t calls_ = 0;
  int16_t lastX_ = 0, lastY_ = 0;

  // Tick.
  uint32_t step_;
  uint32_t clock_ = 0;
  bool clockStarted_ = false;
  uint32_t firstCallMs_ = 0;
  bool tickRead_ = false;      // GetTickCount was called during this call
  uint32_t tickThisCall_ = 0;
  uint32_t tickLastCall_ = 0;
  int64_t recordedStep_ = -1;

  // Display.
  uint8_t* displayBlock_ = nullptr;
  bool displayOpen_ = false;
  bool inputOpen_ = false;
  bool drawing_ = false;

  // Output files, record and stats.
  std::map<FILE*, std::unique_ptr<OutputFile>> writing_;  // device files open for writing
  std::set<std::string> unreadable_;  // device files that were there and could not be read
  OutputFile record_;
  OutputFile frameHashes_;
  OutputFile shot_;
  bool outputFailed_ = false;  // a file of the run could not be written (told)
  bool shotsFailed_ = false;   // --shots stopped after its first failure
  bool signalQuitDelivered_ = false;
  std::chrono::steady_clock::time_point callStart_;
  std::chrono::steady_clock::time_point firstFrameStart_, lastFrameStart_;  // --stats: the pace
  double timedMs_ = 0, worstMs_ = 0;
  uint32_t timedCalls_ = 0;
  bool finished_ = false;
};

// Makes this build's backend of the machine. On the desktop kAuto picks the
// window when there is a display and SDL can open it, otherwise headless (and
// says so in `note`); a build without SDL, and the board, make their own.
std::unique_ptr<MachinePlatform> CreateMachinePlatform(const MachineConfig& config,
                                                       Backend backend, std::string& note);

}  // namespace platform
