// The recording test double of the platform (recording_platform.h). Platform
// layer: memory only; no files, no window, no system calls.
#include "platform/headless/recording_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/frame_layout.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/wide_text.h"

namespace platform {

namespace {

int g_window = 1, g_other = 2;

struct MemoryFile {
  std::string path;
  std::vector<uint8_t>* data;
  bool writing;
  long position;
};

struct RecordedKey {
  std::string path;
};

}  // namespace

RecordingPlatform::RecordingPlatform() = default;

RecordingPlatform::~RecordingPlatform() {
  if (frameBuffer != nullptr) FreeLow(frameBuffer);
}

void RecordingPlatform::Post(int afterCalls, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
  auto at = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& p) { return p.afterCalls > afterCalls; });
  pending_.insert(at, {afterCalls, {reinterpret_cast<Window>(&g_window), message, wParam, lParam}});
}

int RecordingPlatform::Find(const std::string& prefix) const {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

int RecordingPlatform::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& entry : log)
    if (entry.rfind(prefix, 0) == 0) ++n;
  return n;
}

std::vector<std::string> RecordingPlatform::Outline() const {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    if (entry == "PeekMessage" || entry.rfind("Dispatch", 0) == 0 ||
        entry.rfind("Translate", 0) == 0 || entry == "GetTickCount" || entry == "GXBeginDraw" ||
        entry == "GXEndDraw" || entry == "BeforeArmletCall" || entry == "AfterArmletCall" ||
        entry.rfind("PeekMessage ", 0) == 0 || entry.rfind("FileSeek", 0) == 0 ||
        entry.rfind("FileTell", 0) == 0 || entry.rfind("DefWindowProc", 0) == 0)
      continue;
    out.push_back(entry);
  }
  return out;
}

Window RecordingPlatform::FindWindow(const char16_t* className, const char16_t* title) {
  log.push_back("FindWindow " + WideToUtf8(className) + "|" + WideToUtf8(title));
  return otherInstance ? reinterpret_cast<Window>(&g_other) : nullptr;
}

int RecordingPlatform::SetForegroundWindow(Window window) {
  log.push_back(window == reinterpret_cast<Window>(&g_other) ? "SetForegroundWindow other"
                                                             : "SetForegroundWindow");
  return 1;
}

int RecordingPlatform::RegisterClass(const WindowClass& c) {
  log.push_back("RegisterClass " + WideToUtf8(c.className) + " " + std::to_string(c.style));
  if (registerFails) return 0;
  windowClass = c;
  return 1;
}

Window RecordingPlatform::CreateWindowEx(uint32_t exStyle, const char16_t* className,
                                         const char16_t* title, uint32_t style, int x, int y,
                                         int width, int height) {
  log.push_back("CreateWindowEx " + std::to_string(exStyle) + " " + WideToUtf8(className) + "|" +
                WideToUtf8(title) + " " + std::to_string(style) + " " + std::to_string(x) + " " +
                std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
  return createFails ? nullptr : reinterpret_cast<Window>(&g_window);
}

int RecordingPlatform::ShFullScreen(Window, uint32_t state) {
  log.push_back("ShFullScreen " + std::to_string(state));
  return 1;
}

int RecordingPlatform::MoveWindow(Window, int x, int y, int width, int height, int repaint) {
  log.push_back("MoveWindow " + std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(width) + " " + std::to_string(height) + " " +
                std::to_string(repaint));
  return 1;
}

int RecordingPlatform::ShowWindow(Window, uint32_t showCommand) {
  log.push_back("ShowWindow " + std::to_string(showCommand));
  return 1;
}

int RecordingPlatform::PeekMessage(Message& message, uint32_t removeFlags) {
  // Two empty polls without a call between: the window has no focus, and no
  // call will come; hand out the next posted message anyway.
  const bool idle = polledEmpty_ && callsAtLastPoll_ == calls;
  if (idle) ++idlePolls;
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].afterCalls <= calls || (idle && i == 0)) {
      polledEmpty_ = false;
      message = pending_[i].message;
      if (removeFlags & PM_REMOVE) pending_.erase(pending_.begin() + static_cast<long>(i));
      log.push_back("PeekMessage " + std::to_string(message.message));
      return 1;
    }
  }
  if (quitAfterCalls >= 0 && calls >= quitAfterCalls && !quitPosted_) {
    quitPosted_ = true;
    message = {reinterpret_cast<Window>(&g_window), WM_QUIT, 0, 0};
    log.push_back("PeekMessage " + std::to_string(WM_QUIT));
    return 1;
  }
  log.push_back("PeekMessage");
  polledEmpty_ = true;
  callsAtLastPoll_ = calls;
  if (idle && idlePolls > 1000000) quitAfterCalls = 0;  // a test that would spin forever
  return 0;
}

int RecordingPlatform::TranslateMessage(const Message&) {
  log.push_back("TranslateMessage");
  return 0;
}

intptr_t RecordingPlatform::DispatchMessage(const Message& m) {
  log.push_back("DispatchMessage " + std::to_string(m.message));
  if (windowClass.procedure == nullptr) return 0;
  return windowClass.procedure(windowClass.context, m.window, m.message, m.wParam, m.lParam);
}

intptr_t RecordingPlatform::DefWindowProc(Window, uint32_t message, uintptr_t, intptr_t) {
  log.push_back("DefWindowProc " + std::to_string(message));
  return 0;
}

int RecordingPlatform::MessageBox(Window, const char16_t* text, const char16_t* caption,
                                  uint32_t type) {
  log.push_back("MessageBox");
  messageBoxText = text;
  messageBoxCaption = caption;
  messageBoxType = type;
  return 1;
}

int RecordingPlatform::DestroyWindow(Window) {
  log.push_back("DestroyWindow");
  return 1;
}

int RecordingPlatform::InvalidateRect(Window window) {
  log.push_back(window == nullptr ? "InvalidateRect screen" : "InvalidateRect window");
  return 1;
}

long RecordingPlatform::RegOpenKeyEx(uint32_t root, const char16_t* subKey, RegKey& key) {
  const std::string path = WideToUtf8(subKey);
  log.push_back("RegOpenKeyEx " + std::to_string(root) + " " + path);
  key = nullptr;
  bool exists = registry.count(path) > 0;
  for (const std::string& k : registryKeysWithoutValue) exists = exists || k == path;
  if (root != HKEY_LOCAL_MACHINE || !exists) return 2;
  key = reinterpret_cast<RegKey>(new RecordedKey{path});
  return 0;
}

long RecordingPlatform::RegQueryValueEx(RegKey key, const char16_t* name, char16_t* buffer,
                                        uint32_t& bytes) {
  log.push_back("RegQueryValueEx " + std::to_string(bytes));
  if (key == nullptr) return 6;
  if (name != nullptr && name[0] != 0) return 2;
  auto it = registry.find(reinterpret_cast<RecordedKey*>(key)->path);
  if (it == registry.end()) return 2;
  const uint32_t needed = static_cast<uint32_t>((it->second.size() + 1) * 2);
  if (bytes < needed) {
    bytes = needed;
    return 234;
  }
  std::memcpy(buffer, it->second.c_str(), needed);
  bytes = needed;
  return 0;
}

long RecordingPlatform::RegCloseKey(RegKey key) {
  log.push_back("RegCloseKey");
  delete reinterpret_cast<RecordedKey*>(key);
  return 0;
}

File RecordingPlatform::FileOpen(const char16_t* path, const char* mode) {
  const std::string p = WideToUtf8(path);
  log.push_back("FileOpen " + p + " " + mode);
  const bool writing = mode[0] == 'w';
  if (writing) {
    files[p].clear();
  } else if (files.count(p) == 0) {
    return nullptr;
  }
  return reinterpret_cast<File>(new MemoryFile{p, &files[p], writing, 0});
}

int RecordingPlatform::FileSeek(File file, long offset, int whence) {
  log.push_back("FileSeek");
  MemoryFile* f = reinterpret_cast<MemoryFile*>(file);
  const long base = whence == 0 ? 0 : whence == 1 ? f->position : static_cast<long>(f->data->size());
  if (base + offset < 0) return -1;
  f->position = base + offset;
  return 0;
}

long RecordingPlatform::FileTell(File file) {
  log.push_back("FileTell");
  return reinterpret_cast<MemoryFile*>(file)->position;
}

size_t RecordingPlatform::FileRead(void* buffer, size_t size, size_t count, File file) {
  log.push_back("FileRead " + std::to_string(size) + "x" + std::to_string(count));
  MemoryFile* f = reinterpret_cast<MemoryFile*>(file);
  if (f->writing || size == 0) return 0;
  const size_t available =
      f->data->size() > static_cast<size_t>(f->position) ? f->data->size() - f->position : 0;
  const size_t items = std::min(count, available / size);
  if (items > 0) std::memcpy(buffer, f->data->data() + f->position, items * size);
  f->position += static_cast<long>(items * size);
  return items;
}

size_t RecordingPlatform::FileWrite(const void* buffer, size_t size, size_t count, File file) {
  log.push_back("FileWrite " + std::to_string(size) + "x" + std::to_string(count));
  MemoryFile* f = reinterpret_cast<MemoryFile*>(file);
  if (!f->writing) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  if (size * count > 0) f->data->insert(f->data->end(), b, b + size * count);
  f->position += static_cast<long>(size * count);
  return count;
}

int RecordingPlatform::FileClose(File file) {
  log.push_back("FileClose");
  delete reinterpret_cast<MemoryFile*>(file);
  return 0;
}

void* RecordingPlatform::Malloc(size_t size) {
  log.push_back("Malloc " + std::to_string(size));
  return mallocFails ? nullptr : AllocateLow(size, false);
}

void RecordingPlatform::Free(void* block) {
  log.push_back("Free");
  if (block != nullptr) FreeLow(block);
}

void* RecordingPlatform::VirtualAlloc(size_t size) {
  log.push_back("VirtualAlloc " + std::to_string(size));
  return mallocFails ? nullptr : AllocateLow(size, true);
}

int RecordingPlatform::VirtualFree(void* block) {
  log.push_back("VirtualFree");
  return FreeLow(block) ? 1 : 0;
}

uint32_t RecordingPlatform::GetTickCount() {
  log.push_back("GetTickCount");
  return tickStart + static_cast<uint32_t>(calls) * tickStep;
}

int RecordingPlatform::GXOpenDisplay(Window, uint32_t flags) {
  log.push_back("GXOpenDisplay " + std::to_string(flags));
  if (displayFails) return 0;
  if (frameBuffer == nullptr) frameBuffer = static_cast<uint8_t*>(AllocateLow(kFrameBufferBytes, false));
  displayOpen_ = true;
  return 1;
}

int RecordingPlatform::GXOpenInput() {
  log.push_back("GXOpenInput");
  return 1;
}

int RecordingPlatform::GXDisplayMode() { return displayMode; }

void* RecordingPlatform::GXPersistentFrameBuffer() {
  log.push_back("GXPersistentFrameBuffer");
  if (!displayOpen_ || displayMode != 2 || beginDrawNull) return nullptr;
  return frameBuffer + FrameOrigin(2);
}

void* RecordingPlatform::GXBeginDraw() {
  log.push_back("GXBeginDraw");
  if (!displayOpen_ || beginDrawNull) return nullptr;
  return frameBuffer + FrameOrigin(displayMode);
}

int RecordingPlatform::GXEndDraw() {
  log.push_back("GXEndDraw");
  return 1;
}

int RecordingPlatform::GXCloseInput() {
  log.push_back("GXCloseInput");
  return 1;
}

int RecordingPlatform::GXCloseDisplay() {
  log.push_back("GXCloseDisplay");
  displayOpen_ = false;
  return 1;
}

void RecordingPlatform::BeforeArmletCall() { log.push_back("BeforeArmletCall"); }

void RecordingPlatform::AfterArmletCall() {
  log.push_back("AfterArmletCall");
  ++calls;
}

}  // namespace platform
