/// @file
/// The armlet's only allocator: a boundary-tag heap with first-fit search over
/// one block handed over by the host, checking every block it touches.
#pragma once
#include <cstdint>

namespace tessalo {

using HeapErrorFunction = void (*)(int32_t code);

/// Error codes passed to the handler (the same numbers as statusMalloc).
enum : int32_t {
  kHeapNoSpace = 3,      ///< no free block large enough
  kHeapNegativeSize = 4, ///< Realloc with a negative size
  kHeapUnknownPtr = 5,   ///< pointer not recognised / block not in use
  kHeapDoubleFree = 6,   ///< block already free
};

struct Heap {
  int32_t corrupt;       ///< chain found inconsistent (or no memory): refuse all
  int32_t failedAllocs;
  int32_t bytesInUse;
  int32_t peakInUse;
  int32_t highWater;
  int32_t badFrees;
  int32_t badReallocs;
  uint8_t* base;         ///< start of the managed memory, 4-byte aligned
  int32_t size;          ///< managed size, a multiple of 4
  int32_t endOffset;     ///< size - 8: offset of the end marker
  int32_t blockCount;    ///< headers in the chain, end marker included
  HeapErrorFunction errorHandler;
};

int HeapInit(Heap& heap, void* memory, int32_t size, HeapErrorFunction handler);
int HeapReset(Heap& heap, int clear);
void* HeapMalloc(Heap& heap, int32_t n);
void* HeapRealloc(Heap& heap, void* p, int32_t n);
void HeapFree(Heap& heap, void* p);

/// The system heap: the single static Heap that RuntimeStart sets up.
void* Malloc(int32_t n);
void* Realloc(void* p, int32_t n);
void Free(void* p);
int HeapReset();  ///< resets the system heap without clearing
Heap& SystemHeap();
const Heap& HeapStatistics();  ///< read-only view for inspection

/// Installed by RuntimeStart: records codes 1 and 3 in statusMalloc.
void HeapErrorHandler(int32_t code);

}  // namespace tessalo
