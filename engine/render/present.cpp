// The present: converts every packed pixel of the back buffer into a 16-bit
// screen pixel through the shade table and writes it to the frame buffer of
// this frame, clearing the back-buffer word in the same pass. One copy per
// frame-buffer layout (display mode). Each copy passes over groups of words
// that still hold the clear word (nothing drew there since the last present)
// with the clear colour's pixels and without clearing them again: the
// background of most frames.
//
// Every routine indexes the shade table with the low 13 bits of the word
// (shade level x 256 + colour index). Drawn pixels never set bits 15..13,
// but after a slot has loaded its files the back buffer still holds the
// decompressor's leftovers, and those must not read past the 8192 entries.
#include "engine/render/present_paths.h"
#include "engine/render/present_vector.h"
#if defined(__SSE2__)
#include "engine/render/present_sse2.h"
#endif
#if defined(__x86_64__)
#include "engine/render/present_avx2.h"
#endif

#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"
#include "runtime/armlet_env.h"

namespace tessalo {

namespace {

constexpr uint32_t kLinearBlocks = 0x12C0;  // 32-byte output blocks: 76,800 / 16
constexpr int32_t kLandscapePitch = 320;    // pixels per landscape row

// The frame buffer is 16-bit memory written two pixels at a time: the first
// pixel of a pair is the one at the lower address, whatever the byte order.
using FramePair = uint32_t __attribute__((may_alias));

inline uint32_t Pair(uint32_t first, uint32_t second) {
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return first << 16 | second;
  return first | second << 16;
}

inline uint32_t Shade(const uint16_t* shadeTable, uint32_t word) {
  return shadeTable[word & kShadeIndexMask];
}

// One back-buffer row of a rotated layout: pixel x goes to out + step * x.
template <int32_t kStep>
inline void CopyRotatedRow(const uint16_t* shadeTable, uint32_t* row, uint16_t* out,
                           uint32_t clearValue) {
  const uint16_t clearShade = static_cast<uint16_t>(Shade(shadeTable, clearValue));
  for (int32_t group = 0; group < kScreenWidth / 8; ++group) {
    // Eight words that nothing drew into still hold the clear word: the
    // clear colour's pixels, and no clearing.
    uint32_t differ = 0;
    for (int32_t i = 0; i < 8; ++i) differ |= row[i] ^ clearValue;
    if (differ == 0) {
      for (int32_t i = 0; i < 8; ++i) out[i * kStep] = clearShade;
    } else {
      for (int32_t i = 0; i < 8; ++i) {
        out[i * kStep] = static_cast<uint16_t>(Shade(shadeTable, row[i]));
        row[i] = clearValue;
      }
    }
    row += 8;
    out += 8 * kStep;
  }
}

// Four words of the back buffer into two pairs of screen pixels, the words
// cleared.
inline void CopyFourPairs(const uint16_t* shadeTable, uint32_t* in, FramePair* out,
                          uint32_t clear) {
  const uint32_t w0 = in[0], w1 = in[1], w2 = in[2], w3 = in[3];
  in[0] = clear;
  in[1] = clear;
  in[2] = clear;
  in[3] = clear;
  out[0] = Pair(Shade(shadeTable, w0), Shade(shadeTable, w1));
  out[1] = Pair(Shade(shadeTable, w2), Shade(shadeTable, w3));
}

// Whether all four words hold the clear word.
inline bool FourClear(const uint32_t* in, uint32_t clear) {
  return ((in[0] ^ clear) | (in[1] ^ clear) | (in[2] ^ clear) | (in[3] ^ clear)) == 0;
}

}  // namespace

// Portrait rows, two pixels per 32-bit write: the path for any machine.
void CopyLinearPairs(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                     uint32_t countAndClear) {
  const uint32_t clear = countAndClear & 0xFFFF;
  const uint32_t blocks = countAndClear >> 16;
  FramePair* out = reinterpret_cast<FramePair*>(frameBuffer);
  FramePair* const end = out + blocks * 8;
  const uint32_t clearShade = Shade(shadeTable, clear);
  const uint32_t clearPair = Pair(clearShade, clearShade);
  // One 16-word block per turn. A block that nothing drew into since the
  // last present still holds the clear word in all 16 words: its pixels are
  // the clear colour's, and its words need no clearing. The first word alone
  // turns most drawn blocks away before the whole block is compared.
  while (out != end) {
    if (backBuffer[0] == clear && FourClear(backBuffer, clear) &&
        FourClear(backBuffer + 4, clear) && FourClear(backBuffer + 8, clear) &&
        FourClear(backBuffer + 12, clear)) {
      for (int32_t i = 0; i < 8; ++i) out[i] = clearPair;
    } else {
      CopyFourPairs(shadeTable, backBuffer, out, clear);
      CopyFourPairs(shadeTable, backBuffer + 4, out + 2, clear);
      CopyFourPairs(shadeTable, backBuffer + 8, out + 4, clear);
      CopyFourPairs(shadeTable, backBuffer + 12, out + 6, clear);
    }
    backBuffer += 16;
    out += 8;
  }
}

void CopyLinearVector(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                      uint32_t countAndClear) {
  present_vector::CopyLinearVector(shadeTable, backBuffer, frameBuffer, countAndClear);
}

#if defined(__SSE2__)
void CopyLinearSse2(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                    uint32_t countAndClear) {
  present_sse2::CopyLinearSse2(shadeTable, backBuffer, frameBuffer, countAndClear);
}
#endif

#if defined(__x86_64__)
void CopyLinearAvx2(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                    uint32_t countAndClear) {
  present_avx2::CopyLinearAvx2(shadeTable, backBuffer, frameBuffer, countAndClear);
}
#endif

void CopyLinear(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                uint32_t countAndClear) {
#if defined(__SSE2__)
  CopyLinearSse2(shadeTable, backBuffer, frameBuffer, countAndClear);
#elif defined(__ARM_NEON)
  CopyLinearVector(shadeTable, backBuffer, frameBuffer, countAndClear);
#else
  CopyLinearPairs(shadeTable, backBuffer, frameBuffer, countAndClear);
#endif
}

// Landscape rows, back-buffer x down the rows, y right to left along a row.
void CopyColumnsDown(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                     uint32_t clearValue) {
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    CopyRotatedRow<kLandscapePitch>(shadeTable, backBuffer + y * kScreenWidth, frameBuffer - y,
                                    clearValue);
  }
}

// Landscape rows, back-buffer x up the rows, y left to right along a row.
void CopyColumnsUp(const uint16_t* shadeTable, uint32_t* backBuffer, uint16_t* frameBuffer,
                   uint32_t clearValue) {
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    CopyRotatedRow<-kLandscapePitch>(shadeTable, backBuffer + y * kScreenWidth, frameBuffer + y,
                                     clearValue);
  }
}

void PresentBackBuffer(RenderContext& ctx, int32_t colourIndex) {
  ctx.frameCount = AddWrap(ctx.frameCount, 1);
  const uint32_t clear = (static_cast<uint32_t>(colourIndex) & 0xFF) | 0x1F00;
  uint16_t* const frameBuffer = EnvPointer<uint16_t>(g_env->frameBuffer);
  if (frameBuffer == nullptr) {
    // No frame buffer this frame: nothing to show, but the next frame still
    // starts from a cleared back buffer.
    ClearBackBuffer(ctx, static_cast<int32_t>(clear & 0xFF));
    return;
  }
  switch (g_env->displayMode) {
    case 0:
#if defined(__x86_64__)
      if (RasterizerOf(ctx).avx2 != 0) {
        CopyLinearAvx2(ctx.shadeTable, ctx.backBuffer, frameBuffer, clear | kLinearBlocks << 16);
        break;
      }
#endif
      CopyLinear(ctx.shadeTable, ctx.backBuffer, frameBuffer, clear | kLinearBlocks << 16);
      break;
    case 1:
      CopyColumnsDown(ctx.shadeTable, ctx.backBuffer, frameBuffer, clear);
      break;
    case 2:
      CopyColumnsUp(ctx.shadeTable, ctx.backBuffer, frameBuffer, clear);
      break;
    default:
      break;
  }
}

}  // namespace tessalo
