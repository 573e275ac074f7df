// Fixture: the rasterizer reaching up to the render context.
#include "engine/raster/rasterizer.h"
#include "engine/render/render_context.h"
