// The upper floor calls the floor below: allowed.
#include "engine/high.h"
namespace tessalo {
int Low(int x);
int High(int x) { return Low(x) * 2; }
}  // namespace tessalo
