/// @file
/// The armlet's own standard routines: it links no C library, so memory and
/// string helpers, number formatting, sorting, random numbers and the name
/// hash live here. None of them allocates.
#pragma once
#include <cstdint>

namespace tessalo {

/// Fills `n` bytes at `buffer` with the low byte of `value`.
void MemSet(void* buffer, int32_t value, int32_t n);
/// Copies `n` bytes forwards, byte by byte where the ranges overlap.
void MemCopy(void* destination, const void* source, int32_t n);
/// The length of a terminated text, in bytes.
int32_t StrLen(const char* text);
/// Copies `text` with its terminator; returns `destination`.
char* StrCopy(char* destination, const char* text);
/// Appends `text` to the terminated text at `destination`; returns it.
char* StrCat(char* destination, const char* text);
char* IntToText(int32_t value, char* out);  ///< out: 12 bytes; returns first digit
/// Orders two elements: negative, 0 or positive as a comes before, with or after b.
using CompareFunction = int (*)(const void* a, const void* b);
/// Sorts `count` elements of `size` bytes at `base` in place (not stable).
void SortElements(void* base, int32_t count, int32_t size, CompareFunction compare);
/// The next number, 0..0x7FFFFFFF, of the armlet's deterministic random sequence.
int32_t Random();
/// Restarts the random sequence (ArmletStart seeds it with 1280).
void SetRandomSeed(uint32_t seed);
/// The 32-bit hash the engine names files and textures by: FNV-1a over
/// the name with ASCII letters taken as upper case.
uint32_t NameHash(const char* name);

/// Brings the system heap to life over workMemory and seeds the random
/// generator, on the armlet's first call. Returns 1, or 0 with statusArmlet 14.
int RuntimeStart(void* workMemory, int32_t heapSize);

}  // namespace tessalo
