// The headless backend (headless_platform.h): no window, a fixed tick, the
// picture kept in memory. Platform layer: the standard library and the shared
// machine.
#include "platform/headless/headless_platform.h"

#include <chrono>
#include <cstdio>

namespace platform {

uint32_t HeadlessPlatform::NativeMilliseconds() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void HeadlessPlatform::RaiseNativeWindow() {
  std::fprintf(stderr, "%s: a second start asked this instance to come forward\n",
               config_.programName.c_str());
}

}  // namespace platform
