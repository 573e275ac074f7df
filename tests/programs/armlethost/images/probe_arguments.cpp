// A raw image that records how it was entered: its first argument (its own
// start address, as the host passes it) in the reserved words at offsets 56
// and 60 of ArmletEnv, its second argument (the ArmletEnv pointer) at 64 and
// 68, a call count at 72; then it asks for an ordinary quit.
#include <cstdint>

#include "runtime/armlet_env.h"

using namespace tessalo;

extern "C" __attribute__((section(".text.armlet_entry"), used))
int32_t ArmletImageEntry(uintptr_t image, ArmletEnv* env) {
  const uint64_t self = image;
  const uint64_t block = reinterpret_cast<uintptr_t>(env);
  env->reserved56[0] = static_cast<uint32_t>(self);
  env->reserved56[1] = static_cast<uint32_t>(self >> 32);
  env->reserved56[2] = static_cast<uint32_t>(block);
  env->reserved56[3] = static_cast<uint32_t>(block >> 32);
  env->reserved56[4] += 1;
  env->statusArmlet = kStatusQuit;
  return 0;
}
