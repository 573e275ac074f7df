// Span fillers: write one horizontal run of a triangle into the back buffer.
// They clip the run to the screen's columns, step the interpolated depth,
// shade and texture coordinates across it, apply the depth test and write or
// blend PackedPixels. The loops themselves are in span_fill.h, one per
// filler and drawing mode; these entry points pick one per span.
#include "engine/raster/span_fill.h"

using raster_span::FillSpan;
using raster_span::Texel;
using raster_span::Write;

namespace {

template <Texel T>
inline void FillTextured(Rasterizer& r) {
  if (r.texMode == 0) {
    FillSpan<Write::kFull, T>(r, 0);
  } else if (r.texMode == 1) {
    FillSpan<Write::kKeyed, T>(r, 0);
  } else {
    FillSpan<Write::kBlend, T>(r, 0);
  }
}

}  // namespace

void FillColourSpan(Rasterizer& r, int32_t colour, int32_t blend) {
  uint32_t index = static_cast<uint32_t>(colour) & 0xFF;
  if (blend == 0) {
    FillSpan<Write::kFull, Texel::kColour>(r, index);
  } else {
    FillSpan<Write::kBlend, Texel::kColour>(r, index);
  }
}

void FillAffineSpan(Rasterizer& r) { FillTextured<Texel::kAffine>(r); }

void FillPerspectiveSpan(Rasterizer& r) { FillTextured<Texel::kPerspective>(r); }
