// Fixture: a folder that is none of the engine floors.
#include "engine/math/fixed_math.h"
