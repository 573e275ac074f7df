// The simplest drawing into the back buffer: single packed pixels, text in
// the built-in 8 x 11 font, the frame-rate figure and the whole-buffer fill.
#include "engine/render/render_context.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr int32_t kGlyphRows = 11;
constexpr int32_t kGlyphColumns = 7;   // bit 7 of a row is the spacing column
constexpr int32_t kAdvance = 8;
constexpr int32_t kFpsFrames = 6;      // frames summed for one figure

}  // namespace

void PutPixel(RenderContext& ctx, int32_t x, int32_t y, PackedPixel word) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  ctx.backBuffer[y * kScreenWidth + x] = word;
}

// Text is nearest (inverse depth 0xFFFF) and drawn without a depth test.
// Clipping is settled once per call for rows and once per character for
// columns, so the inner loop only tests glyph bits.
int32_t DrawText(RenderContext& ctx, const char* text, int32_t x, int32_t y) {
  if (text == nullptr || x >= kScreenWidth || y <= -kGlyphRows || y >= kScreenHeight) return x;
  const int32_t firstRow = y < 0 ? -y : 0;
  const int32_t rowLimit = y > kScreenHeight - kGlyphRows ? kScreenHeight - y : kGlyphRows;
  PackedPixel* const rowStart = ctx.backBuffer + (y < 0 ? 0 : y) * kScreenWidth;
  const PackedPixel word =
      0xFFFF0000u | static_cast<uint32_t>(ctx.textShade >> 3) << 8 | ctx.textColour;

  for (;; ++text) {
    const int32_t c = static_cast<signed char>(*text);  // 128..255 end the text
    if (c < 32) break;
    if (x > -kAdvance) {
      const uint8_t* glyph = FontTable + (c - 32) * kGlyphRows;
      const int32_t firstColumn = x < 0 ? -x : 0;
      const int32_t columnLimit =
          x > kScreenWidth - kGlyphColumns ? kScreenWidth - x : kGlyphColumns;
      // out[j] is column firstColumn + j of the glyph, always on screen.
      PackedPixel* out = rowStart + (x + firstColumn);
      const int32_t columns = columnLimit - firstColumn;
      for (int32_t r = firstRow; r < rowLimit; ++r, out += kScreenWidth) {
        const uint32_t bits = static_cast<uint32_t>(glyph[r]) >> firstColumn;
        if (bits == 0) continue;
        for (int32_t j = 0; j < columns; ++j) {
          if (bits & (1u << j)) out[j] = word;
        }
      }
    }
    x += kAdvance;
    if (x >= kScreenWidth) break;
  }
  return x;
}

void DrawFps(RenderContext& ctx) {
  ctx.fpsMilliseconds = AddWrap(ctx.fpsMilliseconds, g_env->frameMs);
  ctx.fpsFrames += 1;
  if (ctx.fpsFrames >= kFpsFrames) {
    if (ctx.fpsMilliseconds == 0) return;
    char digits[12];
    IntToText((kFpsFrames * 1000) / ctx.fpsMilliseconds, digits);
    StrCopy(ctx.fpsText, digits);  // the whole text, sign included
    ctx.fpsMilliseconds = 0;
    ctx.fpsFrames = 0;
  }
  DrawText(ctx, ctx.fpsText, 0, 0);
}

void ClearBackBuffer(RenderContext& ctx, int32_t colourIndex) {
  const PackedPixel value = static_cast<uint32_t>(colourIndex) | 0x1F00;
  PackedPixel* p = ctx.backBuffer;
  PackedPixel* const end = p + kScreenPixels;
  while (p != end) *p++ = value;
}

}  // namespace tessalo
