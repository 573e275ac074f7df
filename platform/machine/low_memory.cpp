// Memory below 4 GiB (low_memory.h). Platform layer: mmap and the page size,
// nothing else.
#include "platform/machine/low_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>

namespace platform {

namespace {

std::map<void*, size_t>& Blocks() {
  static std::map<void*, size_t> blocks;
  return blocks;
}

// In 64-bit arithmetic, so that the bound exists with 32-bit pointers too.
constexpr uint64_t kLowLimit = uint64_t{1} << 32;

bool Low(const void* p, size_t size) {
  return uint64_t{reinterpret_cast<uintptr_t>(p)} + size <= kLowLimit;
}

void* MapLow(size_t size, int protection) {
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
  void* p = mmap(nullptr, size, protection, flags | MAP_32BIT, -1, 0);
  if (p != MAP_FAILED) {
    if (Low(p, size)) return p;
    munmap(p, size);
  }
#endif
  if (sizeof(void*) == 4) {
    void* q = mmap(nullptr, size, protection, flags, -1, 0);
    return q == MAP_FAILED ? nullptr : q;
  }
  // Walk hinted addresses from 256 MiB up in 16 MiB steps.
  for (uint64_t hint = uint64_t{1} << 28; hint + size <= kLowLimit; hint += uint64_t{1} << 24) {
#ifdef MAP_FIXED_NOREPLACE
    void* q = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(hint)), size, protection,
                   flags | MAP_FIXED_NOREPLACE, -1, 0);
#else
    void* q = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(hint)), size, protection, flags,
                   -1, 0);
#endif
    if (q == MAP_FAILED) continue;
    if (Low(q, size)) return q;
    munmap(q, size);
  }
  return nullptr;
}

}  // namespace

void* AllocateLow(size_t size, bool executable) {
  if (size == 0) size = 1;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t rounded = (size + page - 1) / page * page;
  if (rounded < size) return nullptr;
  int protection = PROT_READ | PROT_WRITE;
  if (executable) protection |= PROT_EXEC;
  void* p = MapLow(rounded, protection);
  if (p != nullptr) Blocks()[p] = rounded;
  return p;
}

bool FreeLow(void* block) {
  auto it = Blocks().find(block);
  if (it == Blocks().end()) return false;
  munmap(it->first, it->second);
  Blocks().erase(it);
  return true;
}

}  // namespace platform
