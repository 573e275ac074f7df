// The bare-metal backend (board_platform.h): the board's input delivered as
// the device's messages, and the board's timing of the armlet calls.
#include "platform/mcu/board_platform.h"

#include <malloc.h>

#include <cstdio>

namespace platform {

void BoardPlatform::PumpNativeEvents() {
  board::InputEvent e;
  while (board::BoardPollInput(e)) {
    switch (e.kind) {
      case board::InputEvent::kKeyDown: Deliver(WM_KEYDOWN, e.key, 1); break;
      case board::InputEvent::kKeyUp: Deliver(WM_KEYUP, e.key, intptr_t{1} << 30 | 1); break;
      case board::InputEvent::kTouchDown: Deliver(WM_LBUTTONDOWN, 1, MakePointParam(e.x, e.y)); break;
      case board::InputEvent::kTouchMove: Deliver(WM_MOUSEMOVE, 1, MakePointParam(e.x, e.y)); break;
      case board::InputEvent::kTouchUp: Deliver(WM_LBUTTONUP, 0, MakePointParam(e.x, e.y)); break;
    }
  }
}

void BoardPlatform::BeforeArmletCall() {
  MachinePlatform::BeforeArmletCall();
  callStartNs_ = board::BoardNanoseconds();
}

void BoardPlatform::AfterArmletCall() {
  // The call alone: the picture read back and hashed after it is the
  // emulator's work, not the board's.
  const uint64_t ns = board::BoardNanoseconds() - callStartNs_;
  if (calls() > 0) {  // the first call is the armlet's start-up, not a frame
    timedNs_ += ns;
    ++timedCalls_;
  }
  MachinePlatform::AfterArmletCall();
}

// The backend of every run on the board.
std::unique_ptr<MachinePlatform> CreateMachinePlatform(const MachineConfig& config,
                                                       Backend backend, std::string& note) {
  note.clear();
  if (backend == Backend::kWindow) {
    note = "this board has no window backend";
    return nullptr;
  }
  return std::make_unique<BoardPlatform>(config);
}

BoardPlatform::~BoardPlatform() {
  if (!config_.stats || calls() == 0) return;
  const struct mallinfo heap = mallinfo();
  std::printf("board: timed %lu frames in %llu ns of the core clock (mean %llu ns); stack %lu of "
              "%lu bytes, heap %lu of %lu bytes\n",
              static_cast<unsigned long>(timedCalls_), static_cast<unsigned long long>(timedNs_),
              static_cast<unsigned long long>(timedCalls_ > 0 ? timedNs_ / timedCalls_ : 0),
              static_cast<unsigned long>(board::StackHighWater()),
              static_cast<unsigned long>(board::StackSize()),
              static_cast<unsigned long>(heap.arena), static_cast<unsigned long>(board::HeapSize()));
  std::fflush(stdout);
}

}  // namespace platform
