// Fixture: the render floor reaching up to the meshes.
#include "engine/mesh/mesh.h"
