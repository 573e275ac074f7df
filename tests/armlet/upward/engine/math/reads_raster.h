// Fixture: the math floor reaching up to the rasterizer.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster.h"
