// Start-up of the armlet's runtime on its first call: the heap over the
// working memory, the archive and its decompressor, and the random seed.
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

int RuntimeStart(void* workMemory, int32_t heapSize, const void* pakData, int32_t pakLength) {
  if (!HeapInit(SystemHeap(), workMemory, heapSize, HeapErrorHandler)) {
    if (g_env != nullptr) g_env->statusArmlet = kStatusStdlibFailed;
    return 0;
  }
  // decompressor and archive set-up go here
  (void)pakData;
  (void)pakLength;
  SetRandomSeed(1280);
  return 1;
}
