// The armlet's standard routines: memory and string helpers, decimal
// formatting, an in-place quicksort, the random generator and the name hash.
// The armlet links no C library, so these are the only ones it has.
#include "runtime/standard.h"

namespace tessalo {

namespace {
uint32_t g_randomSeed = 1280;
}

void MemSet(void* buffer, int32_t value, int32_t n) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  const uint8_t byte = static_cast<uint8_t>(value);
  for (int32_t i = 0; i < n; ++i) p[i] = byte;
}

namespace {

// Disjoint ranges: the compiler may copy this in wide moves (or a memmove
// call, which the raw image provides), with the same result as bytewise.
void CopyDisjoint(uint8_t* __restrict to, const uint8_t* __restrict from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

// Forward, byte by byte in effect: a destination below an overlapping source
// is copied correctly, one above it is not supported.
void MemCopy(void* destination, const void* source, int32_t n) {
  if (destination == source || n <= 0) return;
  uint8_t* to = static_cast<uint8_t*>(destination);
  const uint8_t* from = static_cast<const uint8_t*>(source);
  if (to + n <= from || from + n <= to) {
    CopyDisjoint(to, from, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}

// Walks a pointer rather than counting an index: GCC turns the counting
// loop into a call to the C library's strlen, which the armlet does not have.
int32_t StrLen(const char* text) {
  const char* end = text;
  while (*end != 0) ++end;
  return static_cast<int32_t>(end - text);
}

char* StrCopy(char* destination, const char* text) {
  int32_t i = 0;
  do {
    destination[i] = text[i];
  } while (text[i++] != 0);
  return destination;
}

char* StrCat(char* destination, const char* text) {
  StrCopy(destination + StrLen(destination), text);
  return destination;
}

// Digits are produced from the unsigned magnitude, so the smallest integer,
// whose magnitude has no positive 32-bit counterpart, prints in full.
char* IntToText(int32_t value, char* out) {
  char* p = out;
  uint32_t rest = static_cast<uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    rest = 0u - rest;
  }
  char* const first = p;
  bool written = false;
  for (uint32_t power = 1000000000u; power >= 10u; power /= 10u) {
    if (rest < power) {
      if (written) *p++ = '0';
      continue;
    }
    const uint32_t digit = rest / power;
    *p++ = static_cast<char>('0' + digit);
    rest -= digit * power;
    written = true;
  }
  *p++ = static_cast<char>('0' + rest);
  *p = 0;
  return first;
}

namespace {

void SwapBytes(uint8_t* a, uint8_t* b, int32_t size) {
  for (int32_t k = 0; k < size; ++k) {
    const uint8_t t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

// Hoare partition around the middle element. The pivot is compared where it
// currently lies, so it is followed when a swap moves it. The lower part
// recurses; the upper part continues in this call.
void SortRange(uint8_t* base, int32_t lo, int32_t hi, int32_t size, CompareFunction compare) {
  while (lo < hi) {
    int32_t pivot = (lo + hi) >> 1;
    int32_t i = lo;
    int32_t j = hi;
    do {
      while (compare(base + pivot * size, base + i * size) > 0) ++i;
      while (compare(base + pivot * size, base + j * size) < 0) --j;
      if (i <= j) {
        SwapBytes(base + i * size, base + j * size, size);
        if (pivot == i) {
          pivot = j;
        } else if (pivot == j) {
          pivot = i;
        }
        ++i;
        --j;
      }
    } while (i < j);
    if (lo < j) SortRange(base, lo, j, size, compare);
    lo = i;
  }
}

}  // namespace

void SortElements(void* base, int32_t count, int32_t size, CompareFunction compare) {
  if (base == nullptr || count <= 0 || size <= 0 || compare == nullptr) return;
  SortRange(static_cast<uint8_t*>(base), 0, count - 1, size, compare);
}

int32_t Random() {
  g_randomSeed = (g_randomSeed * 11u + 75u) & 0x7FFFFFFFu;
  return static_cast<int32_t>(g_randomSeed);
}

void SetRandomSeed(uint32_t seed) { g_randomSeed = seed; }

// FNV-1a over the name with ASCII letters folded to upper case. Bytes are
// widened as signed values, so those from 0x80 up enter with their upper
// 24 bits set.
uint32_t NameHash(const char* name) {
  if (name == nullptr) return 0;
  uint32_t h = 0x811C9DC5u;
  for (const char* p = name; *p != 0; ++p) {
    int32_t value = static_cast<int8_t>(*p);
    if (value >= 'a' && value <= 'z') value -= 'a' - 'A';
    h = (h ^ static_cast<uint32_t>(value)) * 0x01000193u;
  }
  return h;
}

}  // namespace tessalo
