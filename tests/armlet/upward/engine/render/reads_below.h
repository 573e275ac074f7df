// Fixture: the render floor reading the floors below it, as it may.
#include "engine/math/transform.h"
#include "engine/raster/raster.h"
#include "engine/render/texture.h"
