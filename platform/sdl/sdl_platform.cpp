// The window backend (sdl_platform.h). Platform layer: SDL2 and the shared
// machine; nothing of the armlet.
#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/frame_layout.h"
#include "platform/headless/headless_platform.h"
#include "platform/files/output_file.h"
#include "platform/sdl/x11_window.h"

namespace platform {

namespace {

// A stick counts as a direction past about 40 % of its travel and lets go
// below about 25 %, so that a stick resting near the edge does not chatter.
constexpr int kStickPress = 13000, kStickRelease = 8000;
// A present that takes at least a quarter of the refresh interval waited
// for the refresh: the renderer's vsync paces the loop.
constexpr int kPresentsToTime = 20;
// The pace the demos were made for, whatever the display's refresh rate.
constexpr int kDefaultRate = 60;
// The right stick: dead zone, and the pointer's speed at full deflection
// (back-buffer pixels a second).
constexpr int kPointerDeadZone = 8000;
constexpr double kPointerSpeed = 320.0;

}  // namespace

SdlPlatform::~SdlPlatform() {
  CloseNativeWindow();
  SDL_Quit();
}

uint8_t SdlPlatform::VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8_t>('0' + (key - SDLK_0));
  switch (key) {
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_F1: return VK_HARDWARE1;
    case SDLK_F2: return VK_HARDWARE1 + 1;
    case SDLK_F3: return VK_HARDWARE1 + 2;
    case SDLK_F4: return VK_HARDWARE1 + 3;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    default: return 0;
  }
}

uint8_t SdlPlatform::ControllerKey(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return VK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return VK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return VK_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return VK_DOWN;
    case SDL_CONTROLLER_BUTTON_A: return VK_HARDWARE1;
    case SDL_CONTROLLER_BUTTON_B: return VK_HARDWARE1 + 1;
    case SDL_CONTROLLER_BUTTON_X: return VK_HARDWARE1 + 2;
    case SDL_CONTROLLER_BUTTON_Y: return VK_HARDWARE1 + 3;
    case SDL_CONTROLLER_BUTTON_START: return VK_RETURN;
    default: return 0;
  }
}

int SdlPlatform::FittingScale(int wanted, const SDL_Rect& usable) {
  // Leave room for a title bar and borders the window manager may add.
  constexpr int kFrameRoom = 48;
  int scale = wanted > 0 ? wanted : 1;
  while (scale > 1 && (kScreenWidth * scale > usable.w || kScreenHeight * scale + kFrameRoom > usable.h))
    --scale;
  return scale;
}

SDL_Rect SdlPlatform::Letterbox(int width, int height) {
  int scale = std::min(width / kScreenWidth, height / kScreenHeight);
  if (scale < 1) scale = 1;
  const int w = kScreenWidth * scale, h = kScreenHeight * scale;
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool SdlPlatform::OpenNativeWindow(const std::string& title) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  LoadWindowMemory();
  int scale = config_.scale > 0 ? config_.scale : rememberedScale_ > 0 ? rememberedScale_ : 2;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const int fitting = FittingScale(scale, usable);
    if (fitting < scale)
      std::fprintf(stderr, "%s: scale %d does not fit the display (%d x %d usable); using %d\n",
                   config_.programName.c_str(), scale, usable.w, usable.h, fitting);
    scale = fitting;
  }
  openedScale_ = scale;
  askedScale_ = scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  sdlWindow_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeight * scale, flags);
  if (sdlWindow_ == nullptr) {
    std::fprintf(stderr, "%s: cannot create the window: %s\n", config_.programName.c_str(),
                 SDL_GetError());
    return false;
  }
  // Integer scaling needs room for scale 1 at least.
  SDL_SetWindowMinimumSize(sdlWindow_, kScreenWidth, kScreenHeight);
  SDL_DisplayMode mode;
  int refresh = 60;
  if (SDL_GetWindowDisplayMode(sdlWindow_, &mode) == 0 && mode.refresh_rate > 0)
    refresh = mode.refresh_rate;
  // At the default pace on a 60 Hz display the renderer's vsync is tried
  // first; another rate, a cap of our own or no cap must not wait for it.
  vsyncTried_ = !config_.uncapped && config_.fps == 0 && refresh >= kDefaultRate - 1 &&
                refresh <= kDefaultRate + 1;
  const Uint32 vsync = vsyncTried_ ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_ACCELERATED | vsync);
  if (renderer_ == nullptr)
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE | vsync);
  if (renderer_ == nullptr) {
    std::fprintf(stderr, "%s: cannot create a renderer: %s\n", config_.programName.c_str(),
                 SDL_GetError());
    CloseNativeWindow();
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    CloseNativeWindow();
    return false;
  }
  presentIntervalMs_ = static_cast<uint32_t>(1000 / refresh);
  if (!config_.uncapped)
    pacer_.SetInterval(IntervalOfRate(static_cast<uint32_t>(config_.fps > 0 ? config_.fps : kDefaultRate)));
  InstallXErrorHandlers(sdlWindow_, config_.programName.c_str());
  if (config_.iconRgba != nullptr && config_.iconSize > 0) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(config_.iconRgba), config_.iconSize, config_.iconSize, 32,
        config_.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(sdlWindow_, icon);
      SDL_FreeSurface(icon);
    }
  }
  if (config_.fullscreen || rememberedFullscreen_ == 1) ToggleFullscreen();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlPlatform::CloseNativeWindow() {
  if (sdlWindow_ != nullptr) SaveWindowMemory();
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (sdlWindow_ != nullptr) DestroyWindowQuietly(sdlWindow_);
  texture_ = nullptr;
  textureHolds_ = false;
  renderer_ = nullptr;
  sdlWindow_ = nullptr;
}

void SdlPlatform::ToggleFullscreen() {
  if (sdlWindow_ == nullptr) return;
  if (fullscreen_ == kWindowed) {
    SDL_GetWindowPosition(sdlWindow_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(sdlWindow_, &windowed_.w, &windowed_.h);
    // The window manager's own full screen where it says it has one. Without
    // (a bare X server, or a manager such as twm) the request would only
    // resize the window inside its frame: the window leaves the manager's
    // hands instead and covers the display itself.
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(sdlWindow_);
    if (!WindowManagerDoesFullScreen(sdlWindow_) &&
        SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 &&
        SetUnmanaged(sdlWindow_, true)) {
      SDL_SetWindowPosition(sdlWindow_, bounds.x, bounds.y);
      SDL_SetWindowSize(sdlWindow_, bounds.w, bounds.h);
      SDL_RaiseWindow(sdlWindow_);
      fullscreen_ = kUnmanaged;
    } else {
      SDL_SetWindowFullscreen(sdlWindow_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      fullscreen_ = kDesktop;
    }
  } else {
    if (fullscreen_ == kDesktop) SDL_SetWindowFullscreen(sdlWindow_, 0);
    SDL_SetWindowSize(sdlWindow_, windowed_.w, windowed_.h);
    if (fullscreen_ == kUnmanaged) {
      // Framed again where it was.
      SDL_SetWindowPosition(sdlWindow_, windowed_.x, windowed_.y);
      SetUnmanaged(sdlWindow_, false);
    }
    PlaceWindow(sdlWindow_, windowed_.x, windowed_.y);
    fullscreen_ = kWindowed;
  }
  pending_ = true;
}

// ---- Remembered scale and full screen ----

namespace {

std::string WindowMemoryPath(const std::string& root) { return root + "/window.cfg"; }

}  // namespace

void SdlPlatform::LoadWindowMemory() {
  std::FILE* in = std::fopen(WindowMemoryPath(config_.root).c_str(), "r");
  if (in == nullptr) return;
  char key[32] = {};
  int value = 0;
  while (std::fscanf(in, "%31s %d", key, &value) == 2) {
    if (std::strcmp(key, "scale") == 0 && value >= 1 && value <= 16) rememberedScale_ = value;
    if (std::strcmp(key, "fullscreen") == 0 && (value == 0 || value == 1))
      rememberedFullscreen_ = value;
  }
  std::fclose(in);
}

void SdlPlatform::SaveWindowMemory() {
  int w = windowed_.w, h = windowed_.h;
  if (fullscreen_ == kWindowed) SDL_GetWindowSize(sdlWindow_, &w, &h);
  // The scale asked for, unless the user resized the window: a scale only
  // lowered to fit this display is not what is remembered.
  const int fitting = std::min(w / kScreenWidth, h / kScreenHeight);
  const bool resized = w != kScreenWidth * openedScale_ || h != kScreenHeight * openedScale_;
  const int scale = resized ? std::max(1, std::min(16, fitting)) : askedScale_;
  const int fullscreen = fullscreen_ == kWindowed ? 0 : 1;
  if (scale == rememberedScale_ && fullscreen == rememberedFullscreen_) return;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "scale %d\nfullscreen %d\n", scale, fullscreen);
  std::string error;
  if (!WriteWholeFile(WindowMemoryPath(config_.root), text, static_cast<size_t>(n), error)) {
    TellOutputFailure(error);
    return;
  }
  rememberedScale_ = scale;
  rememberedFullscreen_ = fullscreen;
}

intptr_t SdlPlatform::StylusPoint(int x, int y) const {
  // SDL reports window coordinates; the renderer's output may have more
  // pixels (high-density displays), and the picture sits in its letterbox.
  int ww = kScreenWidth, wh = kScreenHeight, ow = kScreenWidth, oh = kScreenHeight;
  if (sdlWindow_ != nullptr) SDL_GetWindowSize(sdlWindow_, &ww, &wh);
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) ow = ww, oh = wh;
  const SDL_Rect box = Letterbox(ow, oh);
  const int64_t px = ww > 0 ? int64_t{x} * ow / ww : x, py = wh > 0 ? int64_t{y} * oh / wh : y;
  int sx = static_cast<int>((px - box.x) * kScreenWidth / box.w);
  int sy = static_cast<int>((py - box.y) * kScreenHeight / box.h);
  if (px < box.x) sx = 0;
  if (py < box.y) sy = 0;
  // A drag may leave the screen.
  sx = sx < 0 ? 0 : sx >= kScreenWidth ? kScreenWidth - 1 : sx;
  sy = sy < 0 ? 0 : sy >= kScreenHeight ? kScreenHeight - 1 : sy;
  return MakePointParam(sx, sy);
}

// ---- Game controllers ----

void SdlPlatform::OpenController(int joystickIndex) {
  if (!SDL_IsGameController(joystickIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(joystickIndex);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (controllers_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // already open (each open counts)
    return;
  }
  controllers_[id] = controller;
}

void SdlPlatform::DirectionKey(int direction, bool down) {
  int& held = heldDirections_[direction];
  const uint8_t code = static_cast<uint8_t>(VK_LEFT + direction);
  if (down) {
    if (held++ == 0) Deliver(WM_KEYDOWN, code, 1);
  } else if (held > 0) {
    if (--held == 0) Deliver(WM_KEYUP, code, intptr_t{1} << 30 | 1);
  }
}

void SdlPlatform::LeaveTap() {
  if (stylusHeld_ || shoulderHeld_) return;  // the stylus is down elsewhere
  const intptr_t point = MakePointParam(kLeaveX, kLeaveY);
  Deliver(WM_LBUTTONDOWN, 1, point);
  Deliver(WM_LBUTTONUP, 0, point);
}

void SdlPlatform::MovePointer() {
  const uint32_t now = SDL_GetTicks();
  const uint32_t elapsed = std::min<uint32_t>(now - pointerMs_, 100);
  pointerMs_ = now;
  if (rightX_ == 0 && rightY_ == 0) return;
  pointerShown_ = true;
  const int oldX = pointerX(), oldY = pointerY();
  const double step = kPointerSpeed * elapsed / 1000.0 / 32767.0;
  pointerX_ = std::clamp(pointerX_ + rightX_ * step, 0.0, kScreenWidth - 1.0);
  pointerY_ = std::clamp(pointerY_ + rightY_ * step, 0.0, kScreenHeight - 1.0);
  if (pointerX() != oldX || pointerY() != oldY) {
    pending_ = true;
    if (shoulderHeld_) Deliver(WM_MOUSEMOVE, 1, MakePointParam(pointerX(), pointerY()));
  }
}

void SdlPlatform::ControllerButton(SDL_GameControllerButton button, bool down) {
  if (button == SDL_CONTROLLER_BUTTON_BACK) {
    if (down) LeaveTap();
    return;
  }
  if (button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) {
    // The stylus at the pointer.
    const intptr_t point = MakePointParam(pointerX(), pointerY());
    if (down && !shoulderHeld_ && !stylusHeld_) {
      shoulderHeld_ = true;
      pointerShown_ = true;
      pending_ = true;
      Deliver(WM_LBUTTONDOWN, 1, point);
    } else if (!down && shoulderHeld_) {
      shoulderHeld_ = false;
      Deliver(WM_LBUTTONUP, 0, point);
    }
    return;
  }
  const uint8_t code = ControllerKey(button);
  if (code == 0) return;
  if (code >= VK_LEFT && code <= VK_DOWN) {
    DirectionKey(code - VK_LEFT, down);
  } else if (down) {
    Deliver(WM_KEYDOWN, code, 1);
  } else {
    Deliver(WM_KEYUP, code, intptr_t{1} << 30 | 1);
  }
}

void SdlPlatform::ControllerAxis(SDL_JoystickID, SDL_GameControllerAxis axis, int16_t value) {
  if (axis == SDL_CONTROLLER_AXIS_RIGHTX || axis == SDL_CONTROLLER_AXIS_RIGHTY) {
    MovePointer();  // the way so far at the old deflection
    const int deflection = value > -kPointerDeadZone && value < kPointerDeadZone ? 0 : value;
    (axis == SDL_CONTROLLER_AXIS_RIGHTX ? rightX_ : rightY_) = deflection;
    return;
  }
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  int& state = axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX_ : stickY_;
  const int negative = axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;  // left or up
  const int positive = negative + 2;                                // right or down
  int next = state;
  if (value <= -kStickPress) next = -1;
  else if (value >= kStickPress) next = 1;
  else if (value > -kStickRelease && value < kStickRelease) next = 0;
  if (next == state) return;
  if (state != 0) DirectionKey(state < 0 ? negative : positive, false);
  if (next != 0) DirectionKey(next < 0 ? negative : positive, true);
  state = next;
}

// ---- Events ----

void SdlPlatform::PumpNativeEvents() {
  if (sdlWindow_ == nullptr) return;
  if (WindowDestroyedFromOutside() && !closedFromOutside_) {
    // As a close: the run ends as an ordinary quit, its outputs written.
    closedFromOutside_ = true;
    if (!quitSeen_) Deliver(WM_QUIT, 0, 0);
    quitSeen_ = true;
  }
  MovePointer();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (!quitSeen_) Deliver(WM_QUIT, 0, 0);
        quitSeen_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Deliver(WM_SETFOCUS, 0, 0);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Deliver(WM_KILLFOCUS, 0, 0);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          pending_ = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
          if (!e.key.repeat) ToggleFullscreen();
          break;
        }
        if (key == SDLK_F12) {
          if (!e.key.repeat) SaveKeyShot();
          break;
        }
        if (key == SDLK_ESCAPE) {
          if (!e.key.repeat) LeaveTap();
          break;
        }
        const uint8_t code = VirtualKey(key);
        // Held keys repeat on the desktop; one press is one message here.
        if (code != 0 && !e.key.repeat) Deliver(WM_KEYDOWN, code, 1);
        break;
      }
      case SDL_KEYUP: {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_F12) break;
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) break;
        const uint8_t code = VirtualKey(key);
        if (code != 0) Deliver(WM_KEYUP, code, intptr_t{1} << 30 | 1);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !shoulderHeld_) {
          stylusHeld_ = true;
          Deliver(WM_LBUTTONDOWN, 1, StylusPoint(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (stylusHeld_) Deliver(WM_MOUSEMOVE, 1, StylusPoint(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && stylusHeld_) {
          stylusHeld_ = false;
          Deliver(WM_LBUTTONUP, 0, StylusPoint(e.button.x, e.button.y));
        }
        break;
      case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = controllers_.find(e.cdevice.which);
        if (it != controllers_.end()) {
          SDL_GameControllerClose(it->second);
          controllers_.erase(it);
        }
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        ControllerButton(static_cast<SDL_GameControllerButton>(e.cbutton.button),
                         e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERAXISMOTION:
        ControllerAxis(e.caxis.which, static_cast<SDL_GameControllerAxis>(e.caxis.axis),
                       e.caxis.value);
        break;
      default: break;
    }
  }
}

// ---- Showing the picture ----

void SdlPlatform::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!textureHolds_) return;
  // The letterbox follows the renderer's real output size, whatever the
  // window manager (or none) made of the window.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
  const SDL_Rect box = Letterbox(ow, oh);
  SDL_RenderCopy(renderer_, texture_, nullptr, &box);
  if (pointerShown_) DrawPointer(box);
}

void SdlPlatform::DrawPointer(const SDL_Rect& box) {
  // A cross of white over black at the pointer, in output pixels: over the
  // picture, never in it.
  const int scale = std::max(1, box.w / kScreenWidth);
  const int x = box.x + pointerX() * scale + scale / 2, y = box.y + pointerY() * scale + scale / 2;
  const int arm = 6 * scale, thick = std::max(1, scale / 2);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_Rect shadow[] = {{x - arm - 1, y - thick, 2 * arm + 3, 2 * thick + 1},
                       {x - thick, y - arm - 1, 2 * thick + 1, 2 * arm + 3}};
  SDL_RenderFillRects(renderer_, shadow, 2);
  SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
  SDL_Rect cross[] = {{x - arm, y - thick + 1, 2 * arm + 1, 2 * thick - 1},
                      {x - thick + 1, y - arm, 2 * thick - 1, 2 * arm + 1}};
  SDL_RenderFillRects(renderer_, cross, 2);
}

void SdlPlatform::Present() {
  if (renderer_ == nullptr || closedFromOutside_) return;
  Draw();
  const auto start = std::chrono::steady_clock::now();
  SDL_RenderPresent(renderer_);
  if (vsyncTried_ && presentsTimed_ < kPresentsToTime) {
    const auto took = std::chrono::steady_clock::now() - start;
    if (took * 4 >= std::chrono::microseconds(pacer_.intervalUs())) ++presentsBlocked_;
    // Most presents waited for the refresh: vsync paces, no sleep of ours on top.
    if (++presentsTimed_ == kPresentsToTime && presentsBlocked_ * 4 >= kPresentsToTime * 3)
      pacer_.SetInterval(0);
  }
  lastPresentMs_ = SDL_GetTicks();
  pending_ = false;
}

bool SdlPlatform::ReadWindow(std::vector<uint32_t>& pixels, SDL_Rect& picture) {
  if (renderer_ == nullptr) return false;
  Present();
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return false;
  picture = Letterbox(ow, oh);
  pixels.assign(static_cast<size_t>(picture.w) * picture.h, 0);
  // Reading after the present reads the back buffer, which SDL may have
  // discarded: draw the same frame again without presenting it.
  Draw();
  return SDL_RenderReadPixels(renderer_, &picture, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              picture.w * 4) == 0;
}

void SdlPlatform::ShowPicture(const uint16_t* upright) {
  // The texture keeps the picture: every present until the next one (an
  // idle window's, a read back) draws it again.
  if (texture_ != nullptr && SDL_UpdateTexture(texture_, nullptr, upright, kScreenWidth * 2) == 0)
    textureHolds_ = true;
  pending_ = true;
  if (config_.uncapped) {
    // Back to back: the newest frame is shown at the refresh rate.
    if (SDL_GetTicks() - lastPresentMs_ >= presentIntervalMs_) Present();
    return;
  }
  Present();
  pacer_.Wait();
}

void SdlPlatform::ShowNativeMessageBox(const std::string& caption, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), sdlWindow_);
}

void SdlPlatform::RaiseNativeWindow() {
  if (sdlWindow_ == nullptr) return;
  SDL_ShowWindow(sdlWindow_);
  SDL_RaiseWindow(sdlWindow_);
}

void SdlPlatform::Idle() {
  if (pending_) Present();
  SDL_WaitEventTimeout(nullptr, 10);
}

namespace {

// What the user knows the display by: $DISPLAY, or $WAYLAND_DISPLAY.
std::string DisplayName() {
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && x11[0] != 0) return x11;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr ? wayland : "";
}

}  // namespace

std::unique_ptr<MachinePlatform> CreateMachinePlatform(const MachineConfig& config,
                                                       Backend backend, std::string& note) {
  note.clear();
  if (backend == Backend::kHeadless) return std::make_unique<HeadlessPlatform>(config);
  const std::string display = DisplayName();
  if (display.empty()) {
    if (backend == Backend::kWindow) {
      note = "no display (DISPLAY is not set); --window needs one";
      return nullptr;
    }
    note = "no display found, running headless";
    return std::make_unique<HeadlessPlatform>(config);
  }
  // SIGINT and SIGTERM are the platform's own (the quit message), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the display named: SDL would otherwise fall back to an invisible
  // off-screen window when it cannot be opened. SDL_VIDEODRIVER still wins.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen == nullptr || chosen[0] == 0) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && x11[0] != 0;
    const bool hasWayland = wayland != nullptr && wayland[0] != 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, hasWayland ? (hasX11 ? "wayland,x11" : "wayland") : "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    note = "cannot open display \"" + display + "\": " + SDL_GetError();
    if (backend == Backend::kWindow) return nullptr;
    note += "; running headless";
    return std::make_unique<HeadlessPlatform>(config);
  }
  // Game controllers are welcome, not needed.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  return std::make_unique<SdlPlatform>(config);
}

}  // namespace platform
