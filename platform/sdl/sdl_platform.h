// The window backend: SDL2. A 240 x 320 window at an integer scale (lowered
// to what fits the usable display area), nearest-neighbour, letterboxed in
// whatever size the window really has; Alt+Enter toggles full screen, by
// the window manager where it supports it, else by a window taken out of its
// hands, and back to the same place. Left mouse button = stylus in
// back-buffer coordinates; arrows, F1..F4 (hardware buttons 0xC1..0xC4),
// letters, digits, Return and Space become virtual-key messages; Escape is
// the leaving tap (below); F12 saves a PNG shot. Game controllers: d-pad and
// left stick = arrows, A/B/X/Y = the hardware buttons, Start = Return, Back
// = the leaving tap, the right stick moves a pointer drawn over the window
// (never part of the picture) and the right shoulder button is the stylus
// there; plugged in or out at any time.
//
// The leaving tap is a stylus tap at kLeavePoint: the one point that is
// Exit in the menu, Cancel on the key screen, and, as any tap, the end of a
// demo. So Escape leaves wherever one is, and a recording keeps it as the
// tap it is.
//
// Scale and full screen are remembered in the device folder's window.cfg.
//
// Pace: by default 60 frames a second whatever the display's rate (the
// demos count motion in frames): the renderer's vsync on a 60 Hz display
// where it blocks, else a sleep to the next 1/60 s; --fps N another cap;
// --uncapped frames back to back, the newest shown at the refresh rate.
#pragma once
#include <SDL.h>

#include <map>
#include <vector>

#include "platform/machine/machine_platform.h"
#include "platform/machine/frame_pacer.h"

namespace platform {

// Where the leaving tap lands: inside Exit (80 < x < 160, 269 < y < 287)
// and Cancel (70 < x < 170, 260 <= y <= 275).
constexpr int kLeaveX = 120, kLeaveY = 272;

class SdlPlatform : public MachinePlatform {
 public:
  using MachinePlatform::MachinePlatform;
  ~SdlPlatform() override;
  bool headless() const override { return false; }
  bool fixedTick() const override { return false; }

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
  // The gamepad's pointer in back-buffer pixels, and whether it is shown.
  bool pointerShown() const { return pointerShown_; }
  int pointerX() const { return static_cast<int>(pointerX_); }
  int pointerY() const { return static_cast<int>(pointerY_); }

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
  void LeaveTap();
  void MovePointer();
  void DrawPointer(const SDL_Rect& box);
  void LoadWindowMemory();
  void SaveWindowMemory();

  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t presentIntervalMs_ = 16;
  uint32_t lastPresentMs_ = 0;
  bool textureHolds_ = false;  // the texture holds a picture shown
  bool pending_ = false;
  bool stylusHeld_ = false;
  bool quitSeen_ = false;

  // Pace.
  FramePacer pacer_;
  bool vsyncTried_ = false;   // the renderer was asked for vsync
  int presentsTimed_ = 0;     // presents measured to see whether vsync blocks
  int presentsBlocked_ = 0;

  // Full screen: the window manager's, or a window out of its hands
  // covering the display; the windowed place to go back to.
  enum FullScreen { kWindowed, kDesktop, kUnmanaged } fullscreen_ = kWindowed;
  SDL_Rect windowed_{};
  // window.cfg as read at the start (0 / -1: nothing remembered).
  int rememberedScale_ = 0;
  int askedScale_ = 2, openedScale_ = 2;  // asked for, and as the window opened
  int rememberedFullscreen_ = -1;
  bool closedFromOutside_ = false;

  // The gamepad's pointer: right stick deflection, position, last move.
  int rightX_ = 0, rightY_ = 0;
  double pointerX_ = kLeaveX, pointerY_ = 160;
  uint32_t pointerMs_ = 0;
  bool pointerShown_ = false;
  bool shoulderHeld_ = false;

  // Game controllers by joystick id; the direction each pad holds (d-pad or
  // stick), so that one press is one key message.
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  int stickX_ = 0, stickY_ = 0;          // -1, 0, 1
  int heldDirections_[4] = {};           // left, up, right, down: d-pad + stick holds
};

}  // namespace platform
