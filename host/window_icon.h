// The programs' window icon: the logo, drawn by the engine at build time
// (tools/generators/icongen) and compiled in.
#pragma once
#include <cstdint>

namespace host {

extern const uint8_t kWindowIconRgba[];  // kWindowIconSize squared pixels, RGBA
extern const int kWindowIconSize;

}  // namespace host
