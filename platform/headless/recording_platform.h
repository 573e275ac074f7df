// A test double of the platform that records every call in order, keeps its
// files and registry in memory and lets a test arrange failures: the host's
// start, loop and end can then be checked call by call.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

class RecordingPlatform : public Platform {
 public:
  RecordingPlatform();
  ~RecordingPlatform() override;

  // ---- Arrangement ----
  bool otherInstance = false;       // FindWindow finds a window
  bool registerFails = false;
  bool createFails = false;
  bool mallocFails = false;
  bool displayFails = false;
  bool beginDrawNull = false;
  int displayMode = 0;
  uint32_t tickStart = 1000, tickStep = 40;  // tick of call k: start + k * step
  int quitAfterCalls = -1;          // WM_QUIT once this many calls are done
  // Keys present in the registry ("Software\Tessalo") and their default values.
  std::map<std::string, std::u16string> registry;
  std::vector<std::string> registryKeysWithoutValue;
  // Files by device path (exact), created or replaced by "wb" opens.
  std::map<std::string, std::vector<uint8_t>> files;
  // Messages delivered once `calls` armlet calls are done.
  void Post(int afterCalls, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  // ---- Observation ----
  std::vector<std::string> log;     // one entry per call, e.g. "ShFullScreen 32"
  std::u16string messageBoxText, messageBoxCaption;
  uint32_t messageBoxType = 0;
  int calls = 0;
  int idlePolls = 0;                // polls that found the window idle
  // Position of the first log entry starting with `prefix`, or -1.
  int Find(const std::string& prefix) const;
  int Count(const std::string& prefix) const;
  // The log without PeekMessage polls that found nothing and without the
  // per-frame entries: the start and the end of a run.
  std::vector<std::string> Outline() const;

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

  WindowClass windowClass{};
  uint8_t* frameBuffer = nullptr;   // lowest address of the display's buffer

 private:
  struct Pending {
    int afterCalls;
    Message message;
  };
  std::vector<Pending> pending_;
  bool quitPosted_ = false;
  bool displayOpen_ = false;
  bool polledEmpty_ = false;
  int callsAtLastPoll_ = -1;
};

}  // namespace platform
