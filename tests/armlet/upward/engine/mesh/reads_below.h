// Fixture: the top floor reading every floor below it, as it may.
#include "engine/math/fixed_math.h"
#include "engine/raster/raster.h"
#include "engine/render/render_context.h"
