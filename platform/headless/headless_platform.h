// The headless backend: no window. What the frame buffer receives is kept
// in memory (the picture), the tick advances by a fixed step per armlet
// call, the message box prints to standard error, and a window without focus
// fast-forwards through the scripted input.
#pragma once
#include "platform/machine/machine_platform.h"

namespace platform {

class HeadlessPlatform : public MachinePlatform {
 public:
  using MachinePlatform::MachinePlatform;
  bool headless() const override { return true; }
  bool fixedTick() const override { return true; }

 protected:
  bool OpenNativeWindow(const std::string&) override { return true; }
  void CloseNativeWindow() override {}
  void PumpNativeEvents() override {}
  void ShowPicture(const uint16_t*) override {}
  uint32_t NativeMilliseconds() override;
  void ShowNativeMessageBox(const std::string&, const std::string&) override {}
  void RaiseNativeWindow() override;
  void Idle() override { FastForward(); }
};

}  // namespace platform
