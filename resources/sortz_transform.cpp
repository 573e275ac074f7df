// Inverse MTF-1 and the inverse block-sorting transform.
#include "resources/sortz_transform.h"

#include "runtime/standard.h"

namespace tessalo {

// MTF-1: a rank r >= 2 moves its value to position 1, not 0; a rank 1 moves
// its value to the front only when the previous rank was not 0.
//
// The table is 256 bytes (kept in 32 words, entry i in byte i % 8 of word
// i / 8; the words are little-endian). A short move shifts whole aligned
// words, so that every load reads a word stored whole, never a span of
// several recent stores; a long one moves eight or sixteen entries at a time
// from the top down, each load below every store made before it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MTF words assume little-endian bytes");

namespace {

uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  __builtin_memcpy(&w, p, 8);
  return w;
}

void Store64(uint8_t* p, uint64_t w) { __builtin_memcpy(p, &w, 8); }

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

Bytes16 Load128(const uint8_t* p) {
  Bytes16 v;
  __builtin_memcpy(&v, p, 16);
  return v;
}

void Store128(uint8_t* p, Bytes16 v) { __builtin_memcpy(p, &v, 16); }

// Entries 1..r-1 move up one place (r >= 2); entries 0 and above r stay.
void ShiftUp(uint64_t* words, uint32_t r) {
  if (r < 8) {
    const uint64_t w = words[0];
    const uint64_t moved = ~(~uint64_t(0) << 8 << (8 * r)) & ~uint64_t(0xFFFF);  // bytes 2..r
    words[0] = (w & ~moved) | ((w << 8) & moved);
    return;
  }
  if (r < 16) {
    const uint64_t keepAbove = ~uint64_t(0) << 8 << (8 * (r - 8));  // bytes of word 1 above r
    const uint64_t w1 = words[1];
    words[1] = (w1 & keepAbove) | (((w1 << 8) | (words[0] >> 56)) & ~keepAbove);
    words[0] = (words[0] & 0xFFFF) | ((words[0] << 8) & ~uint64_t(0xFFFF));
    return;
  }
  // Entries r-8..r-1 to r-7..r, and so on down; the lowest entries, 1..8,
  // are read first and written last.
  uint8_t* table = reinterpret_cast<uint8_t*>(words);
  if (r < 32) {
    const uint64_t low = Load64(table + 1);
    for (int32_t p = static_cast<int32_t>(r) - 8; p > 1; p -= 8) {
      Store64(table + p + 1, Load64(table + p));
    }
    Store64(table + 2, low);
    return;
  }
  // The same sixteen entries at a time.
  const Bytes16 low = Load128(table + 1);
  for (int32_t p = static_cast<int32_t>(r) - 16; p > 1; p -= 16) {
    Store128(table + p + 1, Load128(table + p));
  }
  Store128(table + 2, low);
}

}  // namespace

void SortzInverseMtf(SortzState& state, uint8_t* bytes, uint32_t count, const uint8_t* escapes) {
  uint64_t* words = state.mtf;
  for (uint32_t k = 0; k < 32; ++k) {
    // Entries 8k..8k+7 hold their own positions.
    words[k] = 0x0706050403020100ull + 0x0808080808080808ull * k;
  }
  uint8_t* table = reinterpret_cast<uint8_t*>(words);
  uint32_t* occurrences = state.counts;
  MemSet(occurrences, 0, 256 * sizeof(uint32_t));
  uint32_t previousNonZero = 0;
  uint8_t* b = bytes;
  uint8_t* const end = bytes + count;
  while (b != end) {
    uint32_t r = *b;
    if (r == 0) {
      // A run of rank 0 repeats the front value and leaves the table as it is.
      const uint8_t v = table[0];
      uint8_t* const from = b;
      do {
        *b++ = v;
      } while (b != end && *b == 0);
      occurrences[v] += static_cast<uint32_t>(b - from);
      previousNonZero = 0;
      continue;
    }
    if (r == 2) r = *escapes++;
    const uint8_t v = table[r];
    *b++ = v;
    ++occurrences[v];
    if (r >= 2) {
      ShiftUp(words, r);
      words[0] = (words[0] & ~uint64_t(0xFF00)) | uint64_t(v) << 8;
    } else if (previousNonZero) {
      // Rank 1 after a rank other than 0: exchange entries 0 and 1.
      const uint64_t w = words[0];
      words[0] = (w & ~uint64_t(0xFFFF)) | (w >> 8 & 0xFF) | (w & 0xFF) << 8;
    }
    previousNonZero = 1;
  }
}

namespace {

// Positions [from, to) in order: each word gets its next[c], the byte c in
// the top 8 bits over the next position of that byte, which then advances;
// four a round.
void VisitPositions(const uint8_t* bytes, uint32_t from, uint32_t to, uint32_t* next,
                    uint32_t* words) {
  const uint8_t* b = bytes + from;
  const uint8_t* const end = bytes + to;
  uint32_t* w = words + from;
  for (; end - b >= 4; b += 4, w += 4) {
    w[0] = next[b[0]]++;
    w[1] = next[b[1]]++;
    w[2] = next[b[2]]++;
    w[3] = next[b[3]]++;
  }
  for (; b != end; ++b, ++w) *w = next[*b]++;
}

}  // namespace

// Each word holds its byte in the top 8 bits and, below, the position its
// successor-in-reverse occupies: start[c] plus the number of earlier visits
// that met c, visiting 0..primary-1, primary+1..count-1 and primary last.
// The words stay in the work area after the decode, and the work area is
// normally the render context's back buffer, whose first picture after a
// load shows what the decode left there where nothing is drawn: so they
// keep this layout.
void SortzInverseBlockTransform(SortzState& state, uint8_t* bytes, uint32_t count,
                                uint32_t primary, uint32_t* words) {
  uint32_t* next = state.counts;  // the occurrences of each byte value
  uint32_t sum = 0;
  for (uint32_t c = 0; c < 256; ++c) {
    const uint32_t n = next[c];
    next[c] = c << 24 | sum;  // positions stay below 2^24
    sum += n;
  }
  VisitPositions(bytes, 0, primary, next, words);
  VisitPositions(bytes, primary + 1, count, next, words);
  VisitPositions(bytes, primary, primary + 1, next, words);

  // Back from the end, four bytes a round, then the rest. Each byte is read
  // as the top byte of its word on its own (the words are little-endian),
  // beside the word's position, so that neither needs a shift.
  const uint8_t* const top = reinterpret_cast<const uint8_t*>(words) + 3;
  uintptr_t p = primary;  // a full-width index: 4 x p needs no wrap-around
  uint8_t* out = bytes + count;
  for (; out - bytes >= 4; out -= 4) {
    out[-1] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-2] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-3] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-4] = top[4 * p];
    p = words[p] & 0xFFFFFF;
  }
  while (out != bytes) {
    *--out = top[4 * p];
    p = words[p] & 0xFFFFFF;
  }
}

}  // namespace tessalo
