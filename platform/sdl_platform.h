// The window backend: SDL2. A 240 x 320 window at an integer scale,
// nearest-neighbour, letterboxed when resized; Alt+Enter toggles full
// screen. Left mouse button = stylus in back-buffer coordinates; arrows,
// F1..F4 (hardware buttons 0xC1..0xC4), letters, digits, Return, Escape and
// Space become virtual-key messages; F12 saves a PNG shot. The newest frame
// is shown at the display's refresh rate; the loop never waits for it.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/desktop_platform.h"

namespace platform {

class SdlPlatform : public DesktopPlatform {
 public:
  using DesktopPlatform::DesktopPlatform;
  ~SdlPlatform() override;
  bool headless() const override { return false; }

  // Virtual-key code of an SDL key, 0 when the key is not passed on.
  static uint8_t VirtualKey(SDL_Keycode key);
  // Shows the newest picture now and reads back what the window shows of
  // it (ARGB8888), with the place of the picture in the window's pixels:
  // for tests of scale and letterbox.
  bool ReadWindow(std::vector<uint32_t>& pixels, SDL_Rect& picture);
  SDL_Window* sdlWindow() const { return sdlWindow_; }

 protected:
  bool OpenNativeWindow(const std::string& title) override;
  void CloseNativeWindow() override;
  void PumpNativeEvents() override;
  void ShowPicture(const uint16_t* upright) override;
  uint32_t NativeMilliseconds() override { return SDL_GetTicks(); }
  void ShowNativeMessageBox(const std::string& caption, const std::string& text) override;
  void RaiseNativeWindow() override;
  void Idle() override;

 private:
  void Present();
  intptr_t StylusPoint(int x, int y) const;

  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t presentIntervalMs_ = 16;
  uint32_t lastPresentMs_ = 0;
  bool pending_ = false;
  bool stylusHeld_ = false;
  bool quitSeen_ = false;
};

}  // namespace platform
