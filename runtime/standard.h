/// @file
/// The armlet's own standard routines: it links no C library, so memory and
/// string helpers, number formatting, sorting, random numbers and the name
/// hash live here. None of them allocates.
#pragma once
#include <cstdint>

namespace tessalo {

void MemSet(void* buffer, int32_t value, int32_t n);
void MemCopy(void* destination, const void* source, int32_t n);
int32_t StrLen(const char* text);
char* StrCopy(char* destination, const char* text);
char* StrCat(char* destination, const char* text);
char* IntToText(int32_t value, char* out);  ///< out: 12 bytes; returns first digit
using CompareFunction = int (*)(const void* a, const void* b);
void SortElements(void* base, int32_t count, int32_t size, CompareFunction compare);
int32_t Random();
void SetRandomSeed(uint32_t seed);
uint32_t NameHash(const char* name);

/// Brings the system heap to life over workMemory and seeds the random
/// generator, on the armlet's first call. Returns 1, or 0 with statusArmlet 14.
int RuntimeStart(void* workMemory, int32_t heapSize);

}  // namespace tessalo
