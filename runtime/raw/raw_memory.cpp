// memcpy, memset and memmove for the raw armlet image. The compiler emits
// calls to them for structure copies and for loops it recognises; the image
// links no C library, so they are defined here. This object goes only into
// the raw image: enginedemo and the tests keep the C library's versions.
//
// Built with loop-idiom recognition off, so that these loops are not turned
// back into calls to themselves.
#include <cstddef>
#include <cstdint>

extern "C" {
void* memcpy(void* destination, const void* source, size_t n);
void* memset(void* destination, int value, size_t n);
void* memmove(void* destination, const void* source, size_t n);
}

namespace {

bool WordAligned(const void* a, const void* b) {
  return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & 3) == 0;
}

// Forward copy, a word at a time while both ends are aligned.
void CopyForward(uint8_t* to, const uint8_t* from, size_t n) {
  if (WordAligned(to, from)) {
    for (; n >= 4; n -= 4, to += 4, from += 4) {
      *reinterpret_cast<uint32_t*>(to) = *reinterpret_cast<const uint32_t*>(from);
    }
  }
  for (; n > 0; --n) *to++ = *from++;
}

void CopyBackward(uint8_t* to, const uint8_t* from, size_t n) {
  to += n;
  from += n;
  if (WordAligned(to, from)) {
    for (; n >= 4; n -= 4) {
      to -= 4;
      from -= 4;
      *reinterpret_cast<uint32_t*>(to) = *reinterpret_cast<const uint32_t*>(from);
    }
  }
  for (; n > 0; --n) *--to = *--from;
}

}  // namespace

extern "C" void* memcpy(void* destination, const void* source, size_t n) {
  CopyForward(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), n);
  return destination;
}

extern "C" void* memmove(void* destination, const void* source, size_t n) {
  uint8_t* to = static_cast<uint8_t*>(destination);
  const uint8_t* from = static_cast<const uint8_t*>(source);
  if (to <= from || to >= from + n) {
    CopyForward(to, from, n);
  } else {
    CopyBackward(to, from, n);
  }
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t n) {
  uint8_t* to = static_cast<uint8_t*>(destination);
  const uint8_t byte = static_cast<uint8_t>(value);
  for (; n > 0 && (reinterpret_cast<uintptr_t>(to) & 3) != 0; --n) *to++ = byte;
  const uint32_t word = byte * 0x01010101u;
  for (; n >= 4; n -= 4, to += 4) *reinterpret_cast<uint32_t*>(to) = word;
  for (; n > 0; --n) *to++ = byte;
  return destination;
}
