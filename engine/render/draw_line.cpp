// Lines between two projected points: the rasterizer's depth-tested line,
// drawn in the context's lineColour and lineShade.
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"

namespace tessalo {

void DrawLine(RenderContext& ctx, const Vec3& a, const Vec3& b) {
  RasterizeLine(RasterizerOf(ctx), a.x, a.y, a.z, b.x, b.y, b.z);
}

}  // namespace tessalo
