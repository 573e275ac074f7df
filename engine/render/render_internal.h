// Private to the engine: the rasterizer record that a render context holds
// in its RasterizerSpace, and the copy of the switches it reads.
#pragma once
#include <new>

#include "engine/raster/rasterizer.h"
#include "engine/render/render_context.h"

namespace tessalo {

static_assert(sizeof(Rasterizer) <= sizeof(RasterizerSpace),
              "RasterizerSpace (render_context.h) must grow with the Rasterizer record");
static_assert(alignof(Rasterizer) <= alignof(RasterizerSpace));

// The context's rasterizer record, with the switches it reads brought up to
// date from the context. The space is an array of bytes, in which the record,
// a plain aggregate, lives from the context's creation on.
inline Rasterizer& RasterizerOf(RenderContext& ctx) {
  Rasterizer& r = *std::launder(reinterpret_cast<Rasterizer*>(ctx.rasterizer.bytes));
  RasterSettings& s = r.settings;
  s.near = ctx.near;
  s.perspectiveThreshold = ctx.perspectiveThreshold;
  s.wireframe = ctx.wireframe;
  s.perspectiveTexturing = ctx.perspectiveTexturing;
  s.minTexturedArea = ctx.minTexturedArea;
  s.lineColour = ctx.lineColour;
  s.lineShade = ctx.lineShade;
  return r;
}

}  // namespace tessalo
