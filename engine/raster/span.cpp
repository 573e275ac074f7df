// Span fillers: write one horizontal run of a triangle into the back buffer.
// They clip the run to the screen's columns, step the interpolated depth,
// shade and texture coordinates across it, apply the depth test and write or
// blend PackedPixels. The loops themselves are in span_fill.h, one per
// filler and drawing mode, with the choice between them; these entry points
// make that choice once per span.
#include "engine/raster/span_fill.h"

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

}  // namespace tessalo
