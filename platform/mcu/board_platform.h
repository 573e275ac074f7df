// The bare-metal backend of the platform layer: the machine (its
// message queue, scripted input, fixed tick, frame buffer in the three
// layouts, frame hashes, --stats) on a board with no operating system. The
// board shows the frames and gives the buttons, the touch panel and the
// millisecond tick (board.h); the device folder's files are the board's
// files (on the emulator, the host's through semihosting).
#pragma once
#include "platform/machine/machine_platform.h"
#include "platform/mcu/board.h"

namespace platform {

class BoardPlatform : public MachinePlatform {
 public:
  using MachinePlatform::MachinePlatform;
  // With --stats, the board's own line: the armlet calls timed on the core
  // clock to the nanosecond (under qemu's -icount shift=0 one nanosecond is
  // one instruction), the deepest stack and the heap taken.
  ~BoardPlatform() override;
  bool headless() const override { return true; }
  bool fixedTick() const override { return true; }
  void BeforeArmletCall() override;
  void AfterArmletCall() override;

 protected:
  bool OpenNativeWindow(const std::string&) override { return true; }
  void CloseNativeWindow() override {}
  void PumpNativeEvents() override;
  void ShowPicture(const uint16_t* upright) override { board::BoardShowFrame(upright); }
  uint32_t NativeMilliseconds() override { return board::BoardMilliseconds(); }
  void ShowNativeMessageBox(const std::string&, const std::string&) override {}
  void RaiseNativeWindow() override {}
  void Idle() override { FastForward(); }

 private:
  uint64_t callStartNs_ = 0;
  uint64_t timedNs_ = 0;
  uint32_t timedCalls_ = 0;
};

}  // namespace platform
