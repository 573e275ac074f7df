// Start-up of the armlet's runtime on its first call: the heap over the
// working memory and the random seed. The floors above start their own
// parts afterwards (the archive and its decompressor: ResourcesStart).
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

int RuntimeStart(void* workMemory, int32_t heapSize) {
  if (!HeapInit(SystemHeap(), workMemory, heapSize, HeapErrorHandler)) {
    if (g_env != nullptr) g_env->statusArmlet = kStatusStdlibFailed;
    return 0;
  }
  SetRandomSeed(1280);
  return 1;
}

}  // namespace tessalo
