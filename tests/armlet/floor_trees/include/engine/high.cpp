// The upper floor, called from below.
#include "engine/high.h"
namespace tessalo {
int High(int x) { return x * 2; }
}  // namespace tessalo
