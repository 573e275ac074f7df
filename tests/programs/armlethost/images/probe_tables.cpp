// An armlet for the image entry of Armlet.raw whose data holds address words
// (a table of routines and a table of texts), which only work once the entry
// has fixed them for where the image lies. Each call picks entries by the
// index in the reserved word at offset 76 (so that nothing can be folded at
// build time) and reports at offset 56 the routine's result, at 60 the
// text's first bytes, at 64 the text's address and at 72 a call count.
#include <cstdint>

#include "runtime/armlet_env.h"

using namespace tessalo;

namespace {

int32_t Seven() { return 7; }
int32_t Eleven() { return 11; }
const char kFirst[] = "raw";
const char kSecond[] = "img";

int32_t (*g_routines[2])() = {Seven, Eleven};
const char* g_texts[2] = {kFirst, kSecond};

}  // namespace

ArmletEnv* tessalo::g_env = nullptr;

int32_t ArmletMain(ArmletEnv* env) {
  g_env = env;
  const uint32_t pick = env->reserved56[5] & 1;
  const char* text = g_texts[pick];
  env->reserved56[0] = static_cast<uint32_t>(g_routines[pick]());
  env->reserved56[1] = static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
                       static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
                       static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16;
  env->reserved56[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
  env->reserved56[4] += 1;
  return 0;
}
