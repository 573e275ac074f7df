// Start-up on the armlet's first call: the whole of it (ArmletStart), and
// the archive with its decompressor.
#include "resources/resources_start.h"

#include "resources/pak_archive.h"
#include "resources/sortz.h"
#include "runtime/standard.h"

namespace tessalo {

void ResourcesStart(const void* pakData, int32_t pakLength) {
  // No lent work area until a render context lends its back buffer.
  SortzClearWorkBlock();
  PakSetup(PakSystem(), &SortzSystemState(), pakData,
           pakLength > 0 ? static_cast<uint32_t>(pakLength) : 0);
}

int ArmletStart(ArmletEnv* env) {
  g_env = env;
  env->firstCall = 0;
  MemSet(&env->lastKey, 0, 260);  // lastKey and the whole keyDown array
  if (!RuntimeStart(EnvPointer<void>(env->workMemory), kArmletHeapSize)) {
    return 0;  // RuntimeStart has set statusArmlet 14
  }
  ResourcesStart(EnvPointer<const void>(env->pakData), env->pakSize);
  return 1;
}

}  // namespace tessalo
