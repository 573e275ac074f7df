// Start-up of the armlet's runtime on its first call: the heap over the
// working memory, the archive and its decompressor, and the random seed.
#include "resources/pak.h"
#include "resources/sortz.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

int RuntimeStart(void* workMemory, int32_t heapSize, const void* pakData, int32_t pakLength) {
  if (!HeapInit(SystemHeap(), workMemory, heapSize, HeapErrorHandler)) {
    if (g_env != nullptr) g_env->statusArmlet = kStatusStdlibFailed;
    return 0;
  }
  // No lent work area until a render context lends its back buffer.
  SortzClearWorkBlock();
  PakSetup(PakSystem(), &SortzSystemState(), pakData,
           pakLength > 0 ? static_cast<uint32_t>(pakLength) : 0);
  SetRandomSeed(1280);
  return 1;
}
