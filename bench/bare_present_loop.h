// The bare present loop, the floor the present is measured against: one
// pixel per step, the full low 16 bits of the back-buffer word as the index
// into the shade table, the word cleared behind it. Shared by bench_present
// and bench_fill so that both measure the same loop.
#pragma once

#include <cstdint>

#include "engine/render/render_context.h"

namespace bench {

__attribute__((noinline)) inline void BareLoop(const uint16_t* table, uint32_t* back,
                                               uint16_t* frame, uint32_t clear) {
  for (int32_t i = 0; i < tessalo::kScreenPixels; ++i) {
    const uint32_t w = back[i];
    frame[i] = table[w & 0xFFFF];
    back[i] = clear;
  }
}

}  // namespace bench
