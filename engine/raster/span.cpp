// Span fillers: write one horizontal run of a triangle into the back buffer.
// They clip the run to the screen's columns, step the interpolated depth,
// shade and texture coordinates across it, apply the depth test and write or
// blend PackedPixels. The loops themselves are in span_fill.h, one per
// filler and drawing mode, with the choice between them; these entry points
// make that choice once per span. And the processor test that lets long
// spans take the AVX2 groups.
#include "engine/raster/span_fill.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tessalo {

using raster_span::ChooseColourWrite;
using raster_span::ChooseTexturedWrite;
using raster_span::FillSpan;
using raster_span::Texel;

void FillColourSpan(Rasterizer& r, int32_t colour, int32_t blend) {
  const uint32_t index = static_cast<uint32_t>(colour) & 0xFF;
  ChooseColourWrite(blend, [&](auto write) {
    FillSpan<decltype(write)::kWrite, Texel::kColour>(r, index);
  });
}

void FillAffineSpan(Rasterizer& r) {
  ChooseTexturedWrite(r.texMode,
                      [&](auto write) { FillSpan<decltype(write)::kWrite, Texel::kAffine>(r, 0); });
}

void FillPerspectiveSpan(Rasterizer& r) {
  ChooseTexturedWrite(r.texMode, [&](auto write) {
    FillSpan<decltype(write)::kWrite, Texel::kPerspective>(r, 0);
  });
}

bool RasterAvx2Available() {
#if defined(__x86_64__)
  // AVX2 is usable when the processor has AVX and AVX2 and the system saves
  // the vector registers' upper halves (OSXSAVE, then XCR0's SSE and AVX bits).
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const unsigned osxsaveAndAvx = (1u << 27) | (1u << 28);
  if ((c & osxsaveAndAvx) != osxsaveAndAvx) return false;
  unsigned xcr0Low, xcr0High;
  asm volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 6) != 6) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0;
#else
  return false;
#endif
}

}  // namespace tessalo
