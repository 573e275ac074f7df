// The ground floor includes the engine floor's header (and calls nothing of
// it): the include rule refuses it.
#include "engine/high.h"
namespace tessalo {
int Low(int x) { return x + 1; }
}  // namespace tessalo
