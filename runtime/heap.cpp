// The armlet's heap: a boundary-tag chain of blocks over one block of memory,
// first-fit allocation, and a check of every block before it is used. Nothing
// else in the armlet hands out memory.
//
// Each block is an 8-byte header followed by its payload:
//   word 0: the size tag of the block before it (0 for the block at offset 0)
//   word 1: its own size tag: +n in use, -n free (n payload bytes), 0 = end
// Offsets count from base. The end marker sits at endOffset = size - 8.
#include "runtime/heap.h"

#include <cstddef>

#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

// Header words are read and written in place; base is 4-byte aligned and
// every offset in a sound chain is a multiple of 4.
int32_t& PrevTag(const Heap& heap, int32_t o) {
  return reinterpret_cast<int32_t*>(heap.base + o)[0];
}
int32_t& Tag(const Heap& heap, int32_t o) {
  return reinterpret_cast<int32_t*>(heap.base + o)[1];
}

int32_t Magnitude(int32_t tag) { return tag < 0 ? -tag : tag; }

// An offset that a sound chain could hold. Computed in 64 bits so that a
// damaged tag can never overflow the arithmetic that checks it.
bool ValidOffset(const Heap& heap, int64_t o) {
  return o >= 0 && o <= heap.endOffset && (o & 3) == 0;
}

int64_t NextOffset(const Heap& heap, int32_t o) {
  const int64_t tag = Tag(heap, o);
  return int64_t(o) + 8 + (tag < 0 ? -tag : tag);
}

bool BlockSound(const Heap& heap, int32_t o) {
  if (!ValidOffset(heap, o)) return false;
  const int32_t tag = Tag(heap, o);
  if (o != heap.endOffset) {
    if (tag == 0 || !ValidOffset(heap, NextOffset(heap, o))) return false;
  } else if (tag != 0) {
    return false;
  }
  const int32_t prevTag = PrevTag(heap, o);
  if (o == 0) return prevTag == 0;
  if (prevTag == 0) return false;
  const int64_t absPrev = prevTag < 0 ? -int64_t(prevTag) : int64_t(prevTag);
  const int64_t prev = int64_t(o) - 8 - absPrev;
  if (!ValidOffset(heap, prev)) return false;
  if (Tag(heap, int32_t(prev)) != prevTag) return false;
  return !(prevTag < 0 && tag < 0);
}

// The block, its successor and the one after that: a write past the end of
// a payload damages the next header, so it shows here as soon as a
// neighbouring block is touched.
bool NeighbourhoodSound(const Heap& heap, int32_t o) {
  if (!BlockSound(heap, o)) return false;
  if (o == heap.endOffset) return true;
  const int32_t next = int32_t(NextOffset(heap, o));
  if (!BlockSound(heap, next)) return false;
  if (next == heap.endOffset) return true;
  return BlockSound(heap, int32_t(NextOffset(heap, next)));
}

void Report(const Heap& heap, int32_t code) {
  if (heap.errorHandler) heap.errorHandler(code);
}

// Payload sizes are whole words. A size whose rounding does not fit gives 0.
int32_t RoundSize(int32_t n) {
  return int32_t((uint32_t(n) + 3u) & 0x7FFFFFFCu);
}

enum class Search { kFound, kNoSpace, kBroken };

Search FirstFit(const Heap& heap, int32_t n, int32_t& found) {
  int64_t o = 0;
  for (;;) {
    if (o == heap.endOffset) return Search::kNoSpace;
    if (!ValidOffset(heap, o)) return Search::kBroken;
    const int32_t tag = Tag(heap, int32_t(o));
    if (tag == 0) return Search::kBroken;
    if (tag < 0 && -tag >= n) {
      if (!NeighbourhoodSound(heap, int32_t(o))) return Search::kBroken;
      found = int32_t(o);
      return Search::kFound;
    }
    o = NextOffset(heap, int32_t(o));
  }
}

// Puts n bytes into the free block at o (payload at least n). A remainder
// too small to hold a header and one word stays with the block.
void Place(Heap& heap, int32_t o, int32_t n) {
  const int32_t free = -Tag(heap, o);
  int32_t last = o;
  if (free - n - 8 < 4) {
    Tag(heap, o) = free;
  } else {
    Tag(heap, o) = n;
    last = o + 8 + n;
    PrevTag(heap, last) = n;
    Tag(heap, last) = -(free - n - 8);
    heap.blockCount++;
  }
  heap.bytesInUse += Tag(heap, o);
  const int32_t following = last + 8 + Magnitude(Tag(heap, last));
  PrevTag(heap, following) = Tag(heap, last);
  if (following > heap.highWater) heap.highWater = following + 8;
  if (heap.bytesInUse > heap.peakInUse) heap.peakInUse = heap.bytesInUse;
}

// Marks the block at o free (if it is in use) and merges a free successor.
void Release(Heap& heap, int32_t o) {
  int32_t tag = Tag(heap, o);
  if (tag > 0) {
    heap.bytesInUse -= tag;
    tag = -tag;
  }
  int32_t next = o + 8 - tag;
  if (Tag(heap, next) < 0) {
    const int32_t absorbed = next;
    tag = tag - 8 + Tag(heap, absorbed);
    next = absorbed + 8 - Tag(heap, absorbed);
    PrevTag(heap, absorbed) = 0;
    Tag(heap, absorbed) = 0;
    heap.blockCount--;
  }
  Tag(heap, o) = tag;
  PrevTag(heap, next) = tag;
}

enum class Lookup { kFound, kUnknown, kCorrupt };

Lookup FindBlock(Heap& heap, const void* p, int32_t& o) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(heap.base);
  if (address < start) return Lookup::kUnknown;
  const uintptr_t distance = address - start;
  if (distance < 8 || distance - 8 > uintptr_t(heap.endOffset) || (distance & 3) != 0) {
    return Lookup::kUnknown;
  }
  o = int32_t(distance - 8);
  if (!NeighbourhoodSound(heap, o)) {
    heap.corrupt = 1;
    return Lookup::kCorrupt;
  }
  return Lookup::kFound;
}

void* Payload(const Heap& heap, int32_t o) { return heap.base + o + 8; }

}  // namespace

int HeapInit(Heap& heap, void* memory, int32_t size, HeapErrorFunction handler) {
  heap = Heap{};
  if (memory == nullptr && size == 0) {
    heap.corrupt = 1;
    return 1;
  }
  // A null block with a size would place the chain at address 0.
  if (memory == nullptr || size < 1024 || (reinterpret_cast<uintptr_t>(memory) & 3) != 0) {
    return 0;
  }
  size &= ~int32_t(3);
  heap.base = static_cast<uint8_t*>(memory);
  heap.size = size;
  heap.endOffset = size - 8;
  heap.errorHandler = handler;
  PrevTag(heap, 0) = 0;
  Tag(heap, 0) = -(size - 16);
  PrevTag(heap, heap.endOffset) = -(size - 16);
  Tag(heap, heap.endOffset) = 0;
  heap.blockCount = 2;
  return 1;
}

int HeapReset(Heap& heap, int clear) {
  if (clear) MemSet(heap.base, 0, heap.size);
  return HeapInit(heap, heap.base, heap.size, heap.errorHandler);
}

void* HeapMalloc(Heap& heap, int32_t n) {
  if (heap.corrupt || n < 1) return nullptr;
  n = RoundSize(n);
  if (n == 0) return nullptr;
  int32_t o = 0;
  switch (FirstFit(heap, n, o)) {
    case Search::kBroken:
      heap.corrupt = 1;
      return nullptr;
    case Search::kNoSpace:
      heap.failedAllocs++;
      Report(heap, kHeapNoSpace);
      return nullptr;
    case Search::kFound:
      break;
  }
  Place(heap, o, n);
  return Payload(heap, o);
}

void HeapFree(Heap& heap, void* p) {
  if (heap.corrupt || p == nullptr) return;
  int32_t o = 0;
  switch (FindBlock(heap, p, o)) {
    case Lookup::kCorrupt:
      return;
    case Lookup::kUnknown:
      heap.badFrees++;
      Report(heap, kHeapUnknownPtr);
      return;
    case Lookup::kFound:
      break;
  }
  if (Tag(heap, o) <= 0) {
    heap.badFrees++;
    Report(heap, kHeapDoubleFree);
    return;
  }
  Release(heap, o);
  const int32_t prevTag = PrevTag(heap, o);
  if (prevTag < 0) Release(heap, o - 8 + prevTag);
}

void* HeapRealloc(Heap& heap, void* p, int32_t n) {
  if (heap.corrupt) return nullptr;
  if (p == nullptr) return HeapMalloc(heap, n);
  if (n < 0) {
    HeapFree(heap, p);
    Report(heap, kHeapNegativeSize);
    return nullptr;
  }
  const int32_t rounded = RoundSize(n);
  if (rounded == 0) {
    // Only a request for 0 bytes releases the block; a size too large to
    // round fails like an allocation that does not fit, leaving p intact.
    if (n == 0) HeapFree(heap, p);
    return nullptr;
  }
  n = rounded;
  int32_t o = 0;
  switch (FindBlock(heap, p, o)) {
    case Lookup::kCorrupt:
      return nullptr;
    case Lookup::kUnknown:
      heap.badReallocs++;
      Report(heap, kHeapUnknownPtr);
      return nullptr;
    case Lookup::kFound:
      break;
  }
  const int32_t s = Tag(heap, o);
  if (s <= 0) {
    heap.badReallocs++;
    Report(heap, kHeapUnknownPtr);
    return nullptr;
  }
  if (n == s) return p;
  const int32_t next = o + 8 + s;
  const int32_t nextTag = Tag(heap, next);
  if (n < s || (nextTag < 0 && 8 - int64_t(nextTag) >= int64_t(n) - s)) {
    Release(heap, o);
    Place(heap, o, n);
    return p;
  }
  void* moved = HeapMalloc(heap, n);
  if (moved == nullptr) return nullptr;
  uint32_t* to = static_cast<uint32_t*>(moved);
  const uint32_t* from = static_cast<const uint32_t*>(p);
  for (int32_t i = 0; i < s / 4; ++i) to[i] = from[i];
  HeapFree(heap, p);
  return moved;
}

// The system heap: the one Heap of the armlet, set up by RuntimeStart.
namespace {
Heap g_systemHeap;
}

Heap& SystemHeap() { return g_systemHeap; }
const Heap& HeapStatistics() { return g_systemHeap; }

void* Malloc(int32_t n) { return HeapMalloc(g_systemHeap, n); }
void* Realloc(void* p, int32_t n) { return HeapRealloc(g_systemHeap, p, n); }
void Free(void* p) { HeapFree(g_systemHeap, p); }
int HeapReset() { return HeapReset(g_systemHeap, 0); }

// Only running out of memory (and code 1, which the heap itself never
// raises) ends the run; misuse is counted in the heap and otherwise ignored.
void HeapErrorHandler(int32_t code) {
  if ((code == 1 || code == kHeapNoSpace) && g_env != nullptr) {
    g_env->statusMalloc = static_cast<uint8_t>(code);
  }
}

}  // namespace tessalo
