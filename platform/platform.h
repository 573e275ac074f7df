// The stand-in for the handheld's operating system, shell and display
// library. The host shell is written against this one interface and never
// learns which backend serves it: the SDL2 window, the headless machine, or
// the recording double of the tests. Every operation keeps the effect the
// host relies on; the names follow the device services they stand for.
//
// Wide strings are UTF-16 (char16_t), as on the device. Paths are device
// paths ("\Program Files\Tessalo\Data.pak"), resolved inside the device
// folder; no path can leave it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Opaque handles. Null means "none" or failure, as on the device.
struct WindowTag;
using Window = WindowTag*;
struct RegKeyTag;
using RegKey = RegKeyTag*;
struct FileTag;
using File = FileTag*;

// Window messages (the codes of the device).
enum : uint32_t {
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_QUIT = 0x0012,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
};

// Virtual-key codes the window backend produces besides letters and digits.
enum : uint8_t {
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_F21 = 0x84,
  VK_HARDWARE1 = 0xC1,  // the four hardware buttons, 0xC1..0xC4
};

constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t SHFS_HIDETASKBAR = 2;
constexpr uint32_t SHFS_HIDESTARTICON = 8;
constexpr uint32_t SHFS_HIDESIPBUTTON = 32;
constexpr uint32_t GX_FULLSCREEN = 1;
constexpr uint32_t MB_ICONERROR = 16;
constexpr uint32_t PM_REMOVE = 1;
constexpr uint32_t SW_SHOW = 5;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
// Registry results besides 0 (success).
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;  // the registry itself cannot be read

// A message as PeekMessage hands it out.
struct Message {
  Window window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// lParam of the mouse messages: x in the low 16 bits, y in the high 16 bits.
inline intptr_t MakePointParam(int x, int y) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

using WindowProcedure = intptr_t (*)(void* context, Window window, uint32_t message,
                                     uintptr_t wParam, intptr_t lParam);

// The window class. `context` is handed back to the procedure with every
// message (the device keeps it in a global; we keep it here).
struct WindowClass {
  uint32_t style;
  WindowProcedure procedure;
  void* context;
  const char16_t* className;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Windows and messages.
  virtual Window FindWindow(const char16_t* className, const char16_t* title) = 0;
  virtual int SetForegroundWindow(Window window) = 0;
  virtual int RegisterClass(const WindowClass& windowClass) = 0;
  virtual Window CreateWindowEx(uint32_t exStyle, const char16_t* className,
                                const char16_t* title, uint32_t style, int x, int y,
                                int width, int height) = 0;
  virtual int ShFullScreen(Window window, uint32_t state) = 0;
  virtual int MoveWindow(Window window, int x, int y, int width, int height,
                         int repaint) = 0;
  virtual int ShowWindow(Window window, uint32_t showCommand) = 0;
  virtual int PeekMessage(Message& message, uint32_t removeFlags) = 0;
  virtual int TranslateMessage(const Message& message) = 0;
  virtual intptr_t DispatchMessage(const Message& message) = 0;
  virtual intptr_t DefWindowProc(Window window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) = 0;
  virtual int MessageBox(Window window, const char16_t* text, const char16_t* caption,
                         uint32_t type) = 0;
  virtual int DestroyWindow(Window window) = 0;
  virtual int InvalidateRect(Window window) = 0;  // null window: the whole screen

  // Registry: the file "registry.txt" of the device folder. Zero = success.
  virtual long RegOpenKeyEx(uint32_t root, const char16_t* subKey, RegKey& key) = 0;
  // The key's default value when `name` is null; `bytes` is the buffer size
  // in, the stored size (terminator included) out.
  virtual long RegQueryValueEx(RegKey key, const char16_t* name, char16_t* buffer,
                               uint32_t& bytes) = 0;
  virtual long RegCloseKey(RegKey key) = 0;

  // Files of the device folder, stdio-like.
  virtual File FileOpen(const char16_t* path, const char* mode) = 0;
  virtual int FileSeek(File file, long offset, int whence) = 0;
  virtual long FileTell(File file) = 0;
  virtual size_t FileRead(void* buffer, size_t size, size_t count, File file) = 0;
  virtual size_t FileWrite(const void* buffer, size_t size, size_t count, File file) = 0;
  virtual int FileClose(File file) = 0;

  // Memory below 4 GiB, so that its addresses fit 32-bit fields. Null on
  // failure. VirtualAlloc's block may hold code that runs.
  virtual void* Malloc(size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual void* VirtualAlloc(size_t size) = 0;
  virtual int VirtualFree(void* block) = 0;

  // Millisecond tick count.
  virtual uint32_t GetTickCount() = 0;

  // Display and input. GXOpenDisplay returns non-zero on success. The
  // display offers frame buffers in the layout of GXDisplayMode() (0, 1 or
  // 2). In mode 2 nobody calls begin-draw: GXPersistentFrameBuffer() is the
  // one buffer of the whole display session, shown after every armlet call.
  virtual int GXOpenDisplay(Window window, uint32_t flags) = 0;
  virtual int GXOpenInput() = 0;
  virtual int GXDisplayMode() = 0;
  virtual void* GXPersistentFrameBuffer() = 0;
  virtual void* GXBeginDraw() = 0;
  virtual int GXEndDraw() = 0;
  virtual int GXCloseInput() = 0;
  virtual int GXCloseDisplay() = 0;

  // The machine's bracket around each frame of the host: before the
  // tick stamp and after end-draw (in mode 2 just around the armlet call).
  // It counts calls (scripted input and --frames are in calls), advances the
  // headless tick, shows the picture, writes shots and times the call.
  virtual void BeforeArmletCall() = 0;
  virtual void AfterArmletCall() = 0;
};

}  // namespace platform
