// Stand-in start-up until the heap lands.
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

int RuntimeStart(void*, int32_t, const void*, int32_t) { return 1; }
void MemSet(void* buffer, int32_t value, int32_t n) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(value);
}
