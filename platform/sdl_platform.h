// The window backend: SDL2. A 240 x 320 window at an integer scale (lowered
// to what fits the usable display area), nearest-neighbour, letterboxed in
// whatever size the window really has; Alt+Enter toggles desktop full screen,
// with or without a window manager. Left mouse button = stylus in
// back-buffer coordinates; arrows, F1..F4 (hardware buttons 0xC1..0xC4),
// letters, digits, Return, Escape and Space become virtual-key messages; F12
// saves a PNG shot. Game controllers: d-pad and left stick = arrows, A/B/X/Y
// = the hardware buttons, Start = Return, Back = Escape, plugged in or out
// at any time.
//
// Pace: by default at most one frame per display refresh (the renderer's
// vsync where it blocks, else a sleep to the next refresh); --fps N another
// cap; --uncapped frames back to back, the newest shown at the refresh rate.
#pragma once
#include <SDL.h>

#include <map>
#include <vector>

#include "platform/desktop_platform.h"
#include "platform/frame_pacer.h"

namespace platform {

class SdlPlatform : public DesktopPlatform {
 public:
  using DesktopPlatform::DesktopPlatform;
  ~SdlPlatform() override;
  bool headless() const override { return false; }

  // Virtual-key code of an SDL key, 0 when the key is not passed on.
  static uint8_t VirtualKey(SDL_Keycode key);
  // Virtual-key code of a game controller button, 0 when not passed on.
  static uint8_t ControllerKey(SDL_GameControllerButton button);
  // The largest integer scale, at most `wanted`, at which 240 x 320 fits
  // `usable` (with room for the window frame); at least 1.
  static int FittingScale(int wanted, const SDL_Rect& usable);
  // Where the picture goes in an output of width x height pixels: centred,
  // at the largest integer scale that fits (1 when none does).
  static SDL_Rect Letterbox(int width, int height);

  // Shows the newest picture now and reads back what the window shows of
  // it (ARGB8888), with the place of the picture in the window's pixels:
  // for tests of scale and letterbox.
  bool ReadWindow(std::vector<uint32_t>& pixels, SDL_Rect& picture);
  SDL_Window* sdlWindow() const { return sdlWindow_; }
  // Alt+Enter.
  void ToggleFullscreen();
  // The pacing interval in microseconds (0 when the renderer's vsync paces
  // or the window is uncapped).
  uint32_t paceIntervalUs() const { return pacer_.intervalUs(); }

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
  void Draw();
  intptr_t StylusPoint(int x, int y) const;
  void OpenController(int joystickIndex);
  void ControllerButton(SDL_GameControllerButton button, bool down);
  void ControllerAxis(SDL_JoystickID id, SDL_GameControllerAxis axis, int16_t value);
  void DirectionKey(int direction, bool down);

  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t presentIntervalMs_ = 16;
  uint32_t lastPresentMs_ = 0;
  bool pending_ = false;
  bool stylusHeld_ = false;
  bool quitSeen_ = false;

  // Pace.
  FramePacer pacer_;
  bool vsyncTried_ = false;   // the renderer was asked for vsync
  int presentsTimed_ = 0;     // presents measured to see whether vsync blocks
  int presentsBlocked_ = 0;

  // Full screen: SDL's desktop full screen, or a borderless window covering
  // the display; the windowed place to go back to.
  enum FullScreen { kWindowed, kDesktop, kCovering } fullscreen_ = kWindowed;
  SDL_Rect windowed_{};

  // Game controllers by joystick id; the direction each pad holds (d-pad or
  // stick), so that one press is one key message.
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  int stickX_ = 0, stickY_ = 0;          // -1, 0, 1
  int heldDirections_[4] = {};           // left, up, right, down: d-pad + stick holds
};

}  // namespace platform
