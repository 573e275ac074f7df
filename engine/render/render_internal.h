// Private to the engine: the rasterizer record that a render context holds
// in its RasterizerSpace.
#pragma once
#include <new>

#include "engine/raster/rasterizer.h"
#include "engine/render/render_context.h"

namespace tessalo {

static_assert(sizeof(Rasterizer) <= sizeof(RasterizerSpace),
              "RasterizerSpace (render_context.h) must grow with the Rasterizer record");
static_assert(alignof(Rasterizer) <= alignof(RasterizerSpace));

// The context's rasterizer record. The space is an array of bytes, in which
// the record, a plain aggregate, lives from the context's creation on.
inline Rasterizer& RasterizerOf(RenderContext& ctx) {
  return *std::launder(reinterpret_cast<Rasterizer*>(ctx.rasterizer.bytes));
}
inline const Rasterizer& RasterizerOf(const RenderContext& ctx) {
  return *std::launder(reinterpret_cast<const Rasterizer*>(ctx.rasterizer.bytes));
}

}  // namespace tessalo
