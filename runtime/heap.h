/// @file
/// The armlet's only allocator: a boundary-tag heap with first-fit search over
/// one block handed over by the host, checking every block it touches.
#pragma once
#include <cstdint>

namespace tessalo {

/// Called with a kHeap... code (or 1, a damaged chain) when a heap call fails.
using HeapErrorFunction = void (*)(int32_t code);

/// Error codes passed to the handler (the same numbers as statusMalloc).
enum : int32_t {
  kHeapNoSpace = 3,      ///< no free block large enough
  kHeapNegativeSize = 4, ///< Realloc with a negative size
  kHeapUnknownPtr = 5,   ///< pointer not recognised / block not in use
  kHeapDoubleFree = 6,   ///< block already free
};

/// A heap over one block of memory, with its statistics.
struct Heap {
  int32_t corrupt;       ///< chain found inconsistent (or no memory): refuse all
  int32_t failedAllocs;  ///< Malloc and Realloc calls that found no room
  int32_t bytesInUse;    ///< bytes in allocated blocks, headers included
  int32_t peakInUse;     ///< the most bytesInUse has been
  int32_t highWater;     ///< the highest offset any block has reached
  int32_t badFrees;      ///< Free calls with a pointer the heap did not give
  int32_t badReallocs;   ///< the same for Realloc
  uint8_t* base;         ///< start of the managed memory, 4-byte aligned
  int32_t size;          ///< managed size, a multiple of 4
  int32_t endOffset;     ///< size - 8: offset of the end marker
  int32_t blockCount;    ///< headers in the chain, end marker included
  HeapErrorFunction errorHandler;  ///< told of each failure; may be null
};

/// Sets `heap` up over `size` bytes at `memory` (rounded to 4-byte
/// alignment). Returns 1, or 0 when the block is too small to hold a heap.
int HeapInit(Heap& heap, void* memory, int32_t size, HeapErrorFunction handler);
/// Makes the whole heap one free block again (every pointer it gave becomes
/// void); `clear` non-zero also zeroes the memory. Returns what HeapInit does.
int HeapReset(Heap& heap, int clear);
/// `n` bytes (4-byte aligned) from `heap`, or null when there is no room.
void* HeapMalloc(Heap& heap, int32_t n);
/// Resizes the block at `p` to `n` bytes, moving it when needed (null `p`
/// allocates). Returns the block, or null with the old block kept.
void* HeapRealloc(Heap& heap, void* p, int32_t n);
/// Gives the block at `p` back; null is ignored, a pointer the heap did not
/// give is counted and reported, never freed.
void HeapFree(Heap& heap, void* p);

// The system heap: the single static Heap that RuntimeStart (ArmletStart)
// sets up over the armlet's working memory. Failures set statusMalloc.

/// `n` bytes from the system heap, 4-byte aligned; null when it is full.
void* Malloc(int32_t n);
/// HeapRealloc on the system heap.
void* Realloc(void* p, int32_t n);
/// HeapFree on the system heap.
void Free(void* p);
int HeapReset();  ///< resets the system heap without clearing
Heap& SystemHeap();  ///< the system heap itself
const Heap& HeapStatistics();  ///< read-only view for inspection

/// Installed by RuntimeStart: records codes 1 and 3 in statusMalloc.
void HeapErrorHandler(int32_t code);

}  // namespace tessalo
