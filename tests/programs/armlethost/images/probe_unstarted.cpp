// A raw image that forgets the start-up: its entry counts its calls in the
// reserved word at offset 72 and returns, leaving firstCall set, no heap and
// no status, as an armlet that never calls ArmletStart would.
#include <cstdint>

#include "runtime/armlet_env.h"

using namespace tessalo;

extern "C" __attribute__((section(".text.armlet_entry"), used))
int32_t ArmletImageEntry(uintptr_t, ArmletEnv* env) {
  env->reserved56[4] += 1;
  return 0;
}
