#include "platform/frame_layout.h"

#include <cstring>

namespace platform {

void ReadUpright(int mode, const uint8_t* frame, uint16_t* upright) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      std::memcpy(&upright[y * kScreenWidth + x], frame + PixelOffset(mode, x, y), 2);
}

void WriteUpright(int mode, const uint16_t* upright, uint8_t* frame) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      std::memcpy(frame + PixelOffset(mode, x, y), &upright[y * kScreenWidth + x], 2);
}

}  // namespace platform
