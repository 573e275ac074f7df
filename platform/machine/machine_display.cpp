// The machine's tick and display: the fixed or real clock, the
// frame buffer in the chosen layout, the picture read upright after every
// call (shown, hashed, written for --shots), F12 shots and the timing for
// --stats.
#include "platform/machine/machine_platform.h"

#include <cinttypes>
#include <cstring>
#include <ctime>

#include "platform/machine/desktop_paths.h"

#include "platform/machine/frame_layout.h"
#include "platform/machine/low_memory.h"
#include "platform/files/png_file.h"

namespace platform {

void MachinePlatform::SaveKeyShot() {
  if (picture_.empty()) return;
  const std::string folder =
      config_.screenshotDir.empty() ? ScreenshotFolder(config_.application) : config_.screenshotDir;
  std::string error;
  const std::string path =
      FreeScreenshotPath(folder, static_cast<long long>(std::time(nullptr)), config_.application);
  if (MakeFolders(folder, error) &&
      WritePng(path, picture_.data(), kScreenWidth, kScreenHeight, error)) {
    std::fprintf(stderr, "%s: screenshot saved as %s\n", config_.programName.c_str(), path.c_str());
  } else {
    TellOutputFailure(error);
  }
}

// ---- Tick ----

// The real clock reads 0 at its first reading, so that a recorded session
// and its headless replay see the same tick values.
uint32_t MachinePlatform::ElapsedSinceFirstCall() {
  if (!clockStarted_) {
    clockStarted_ = true;
    firstCallMs_ = NativeMilliseconds();
    return 0;
  }
  return NativeMilliseconds() - firstCallMs_;
}

uint32_t MachinePlatform::GetTickCount() {
  const uint32_t now = (fixedTick() && !config_.realClock) ? clock_ : ElapsedSinceFirstCall();
  tickRead_ = true;
  tickThisCall_ = now;
  return now;
}

// ---- Display and input ----

int MachinePlatform::GXOpenDisplay(Window, uint32_t) {
  if (displayOpen_) return 0;
  displayBlock_ = static_cast<uint8_t*>(AllocateLow(kFrameBufferBytes, false));
  if (displayBlock_ == nullptr) return 0;
  std::memset(displayBlock_, 0, kFrameBufferBytes);
  displayOpen_ = true;
  return 1;
}

int MachinePlatform::GXOpenInput() {
  inputOpen_ = true;
  return 1;
}

int MachinePlatform::GXDisplayMode() { return config_.displayMode; }

void* MachinePlatform::GXPersistentFrameBuffer() {
  if (!displayOpen_ || config_.displayMode != 2) return nullptr;
  return displayBlock_ + FrameOrigin(2);
}

void* MachinePlatform::GXBeginDraw() {
  if (!displayOpen_ || drawing_) return nullptr;
  drawing_ = true;
  return displayBlock_ + FrameOrigin(config_.displayMode);
}

int MachinePlatform::GXEndDraw() {
  if (!drawing_) return 0;
  drawing_ = false;
  return 1;
}

int MachinePlatform::GXCloseInput() {
  inputOpen_ = false;
  return 1;
}

int MachinePlatform::GXCloseDisplay() {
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

void MachinePlatform::BeforeArmletCall() {
  polledEmpty_ = false;
  tickRead_ = false;
  if (calls_ > 0) clock_ += step_;  // headless: 0 at the first call, then a step per call
  callStart_ = std::chrono::steady_clock::now();
}

void MachinePlatform::AfterArmletCall() {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - callStart_)
          .count();
  const uint32_t call = calls_++;
  if (call == 1) firstFrameStart_ = callStart_;
  if (call > 0) {  // the first call is the armlet's start-up, not a frame
    lastFrameStart_ = callStart_;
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
      std::fprintf(frameHashes_.stream(), "%05" PRIu32 " %016llx\n", calls_,
                   static_cast<unsigned long long>(PictureHash(picture_)));
    if (!config_.shotsDir.empty() && config_.every > 0 && calls_ % config_.every == 0 &&
        !shotsFailed_) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05" PRIu32 ".png", calls_);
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
