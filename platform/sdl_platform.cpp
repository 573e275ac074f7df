#include "platform/sdl_platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/frame_layout.h"
#include "platform/headless_platform.h"

namespace platform {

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
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    default: return 0;
  }
}

bool SdlPlatform::OpenNativeWindow(const std::string& title) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const int scale = config_.scale > 0 ? config_.scale : 1;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdlWindow_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeight * scale, flags);
  if (sdlWindow_ == nullptr) {
    std::fprintf(stderr, "%s: cannot create the window: %s\n", config_.programName.c_str(),
                 SDL_GetError());
    return false;
  }
  // Integer scaling needs room for scale 1 at least.
  SDL_SetWindowMinimumSize(sdlWindow_, kScreenWidth, kScreenHeight);
  renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    std::fprintf(stderr, "%s: cannot create a renderer: %s\n", config_.programName.c_str(),
                 SDL_GetError());
    CloseNativeWindow();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    CloseNativeWindow();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(sdlWindow_, &mode) == 0 && mode.refresh_rate > 0)
    presentIntervalMs_ = static_cast<uint32_t>(1000 / mode.refresh_rate);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlPlatform::CloseNativeWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
  texture_ = nullptr;
  renderer_ = nullptr;
  sdlWindow_ = nullptr;
}

intptr_t SdlPlatform::StylusPoint(int x, int y) const {
  // SDL reports logical (back-buffer) coordinates; a drag may leave the screen.
  x = x < 0 ? 0 : x >= kScreenWidth ? kScreenWidth - 1 : x;
  y = y < 0 ? 0 : y >= kScreenHeight ? kScreenHeight - 1 : y;
  return MakePointParam(x, y);
}

void SdlPlatform::PumpNativeEvents() {
  if (sdlWindow_ == nullptr) return;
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
          if (!e.key.repeat) {
            const bool full = SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(sdlWindow_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          }
          break;
        }
        if (key == SDLK_F12) {
          if (!e.key.repeat) SaveKeyShot();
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
        if (e.button.button == SDL_BUTTON_LEFT) {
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
      default: break;
    }
  }
}

void SdlPlatform::Present() {
  if (renderer_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!picture_.empty()) {
    SDL_UpdateTexture(texture_, nullptr, picture_.data(), kScreenWidth * 2);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
  lastPresentMs_ = SDL_GetTicks();
  pending_ = false;
}

bool SdlPlatform::ReadWindow(std::vector<uint32_t>& pixels, SDL_Rect& picture) {
  if (renderer_ == nullptr) return false;
  Present();
  // The viewport is in screen pixels; the scale turns it into window pixels.
  SDL_Rect viewport;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  picture = {static_cast<int>(viewport.x * scaleX), static_cast<int>(viewport.y * scaleY),
             static_cast<int>(viewport.w * scaleX), static_cast<int>(viewport.h * scaleY)};
  pixels.assign(static_cast<size_t>(picture.w) * picture.h, 0);
  // Reading after the present reads the back buffer, which SDL may have
  // discarded: draw the same frame again without presenting it. The read
  // covers the viewport, which is the picture.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              picture.w * 4) == 0;
}

void SdlPlatform::ShowPicture(const uint16_t*) {
  pending_ = true;
  if (SDL_GetTicks() - lastPresentMs_ >= presentIntervalMs_) Present();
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

std::unique_ptr<DesktopPlatform> CreateDesktopPlatform(const DesktopConfig& config,
                                                       Backend backend, std::string& note) {
  note.clear();
  if (backend == Backend::kHeadless) return std::make_unique<HeadlessPlatform>(config);
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display = (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
  if (!display && backend == Backend::kAuto) {
    note = "no display found, running headless";
    return std::make_unique<HeadlessPlatform>(config);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    note = std::string("cannot open the display (") + SDL_GetError() + ")";
    if (backend == Backend::kWindow) return nullptr;
    note += ", running headless";
    return std::make_unique<HeadlessPlatform>(config);
  }
  return std::make_unique<SdlPlatform>(config);
}

}  // namespace platform
