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
// several recent stores; a long one moves sixteen entries at a time, its
// groups written out and entered by their number.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MTF words assume little-endian bytes");

namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

Bytes16 Load128(const uint8_t* p) {
  Bytes16 v;
  __builtin_memcpy(&v, p, 16);
  return v;
}

void Store128(uint8_t* p, Bytes16 v) { __builtin_memcpy(p, &v, 16); }

// Sixteen entries from p up one place.
void Move16(uint8_t* p) { Store128(p + 1, Load128(p)); }

// For r < 8, the bytes 2..r of word 0: where entries 1..r-1 move to.
struct MovedBytes {
  uint64_t mask[8];
};

constexpr MovedBytes MakeMovedBytes() {
  MovedBytes t = {};
  for (uint32_t r = 0; r < 8; ++r) t.mask[r] = ~(~uint64_t(0) << 8 << (8 * r)) & ~uint64_t(0xFFFF);
  return t;
}

constexpr MovedBytes kMovedBytes = MakeMovedBytes();

// Entries 1..r-1 move up one place (r >= 2); entries 0 and above r stay.
void ShiftUp(uint64_t* words, uint32_t r) {
  if (r < 8) {
    const uint64_t w = words[0];
    const uint64_t moved = kMovedBytes.mask[r];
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
  // Sixteen entries at a time: the top group r-16..r-1 is read first and
  // written last; below it the groups from entry 1 up, (r - 2) / 16 of them,
  // move from the highest down (each read below every store made before it),
  // entered part way by the count. (For r = 16 the top group starts at entry
  // 0 and writes entry 0 into place 1, which the new value then takes.)
  uint8_t* table = reinterpret_cast<uint8_t*>(words);
  const Bytes16 top = Load128(table + r - 16);
  switch (static_cast<uint8_t>(r - 2) >> 4) {
    case 15: Move16(table + 1 + 16 * 14); [[fallthrough]];
    case 14: Move16(table + 1 + 16 * 13); [[fallthrough]];
    case 13: Move16(table + 1 + 16 * 12); [[fallthrough]];
    case 12: Move16(table + 1 + 16 * 11); [[fallthrough]];
    case 11: Move16(table + 1 + 16 * 10); [[fallthrough]];
    case 10: Move16(table + 1 + 16 * 9); [[fallthrough]];
    case 9: Move16(table + 1 + 16 * 8); [[fallthrough]];
    case 8: Move16(table + 1 + 16 * 7); [[fallthrough]];
    case 7: Move16(table + 1 + 16 * 6); [[fallthrough]];
    case 6: Move16(table + 1 + 16 * 5); [[fallthrough]];
    case 5: Move16(table + 1 + 16 * 4); [[fallthrough]];
    case 4: Move16(table + 1 + 16 * 3); [[fallthrough]];
    case 3: Move16(table + 1 + 16 * 2); [[fallthrough]];
    case 2: Move16(table + 1 + 16 * 1); [[fallthrough]];
    case 1: Move16(table + 1); [[fallthrough]];
    default: break;
  }
  Store128(table + r - 15, top);
}

// The value of one letter other than a run of 0s (letter 1 is rank 1, letter
// 2 takes the next escaped rank, 2 and above; a lone 0 is rank 0), with the
// table moved as MTF-1 moves it.
inline uint8_t MtfLetter(uint64_t* words, uint32_t letter, const uint8_t*& escapes,
                         uint32_t& previousNonZero) {
  const uint8_t* table = reinterpret_cast<const uint8_t*>(words);
  if (letter == 0) {
    previousNonZero = 0;
    return table[0];
  }
  if (letter == 1) {
    const uint8_t v = table[1];
    if (previousNonZero) {
      // Exchange entries 0 and 1.
      const uint64_t w = words[0];
      words[0] = (w & ~uint64_t(0xFFFF)) | (w >> 8 & 0xFF) | (w & 0xFF) << 8;
    }
    previousNonZero = 1;
    return v;
  }
  const uint32_t r = *escapes++;
  const uint8_t v = table[r];
  ShiftUp(words, r);
  words[0] = (words[0] & ~uint64_t(0xFF00)) | uint64_t(v) << 8;
  previousNonZero = 1;
  return v;
}

}  // namespace

void SortzInverseMtf(SortzState& state, uint8_t* bytes, uint32_t count, const uint8_t* escapes) {
  uint64_t* words = state.mtf;
  for (uint32_t k = 0; k < 32; ++k) {
    // Entries 8k..8k+7 hold their own positions.
    words[k] = 0x0706050403020100ull + 0x0808080808080808ull * k;
  }
  const uint8_t* table = reinterpret_cast<const uint8_t*>(words);
  uint32_t* occurrences = state.counts;
  MemSet(occurrences, 0, 256 * sizeof(uint32_t));
  if (count == 0) return;
  // A run of letter 0 repeats the front entry (the table stays) and is
  // counted once. The last letter is set aside and a 1 stands in its place
  // until the end, so that a run stops at a letter other than 0 without a
  // test of the end.
  uint8_t* out = bytes;
  uint8_t* const last = bytes + count - 1;
  const uint32_t lastLetter = *last;
  *last = 1;
  uint32_t previousNonZero = 0;
  while (out != last) {
    const uint32_t letter = *out;
    if (letter == 0) {
      const uint8_t v = table[0];
      uint8_t* const run = out;
      do {
        *out++ = v;
      } while (*out == 0);
      occurrences[v] += static_cast<uint32_t>(out - run);
      previousNonZero = 0;
    } else {
      const uint8_t v = MtfLetter(words, letter, escapes, previousNonZero);
      *out++ = v;
      ++occurrences[v];
    }
  }
  const uint8_t v = MtfLetter(words, lastLetter, escapes, previousNonZero);
  *last = v;
  ++occurrences[v];
}

namespace {

// Positions [from, to) in order: each word gets its next[c], the byte c in
// the top 8 bits over the next position of that byte, which then advances;
// eight a round. The byte is read again for the advance, which then is one
// add to the entry in memory.
void VisitPositions(const uint8_t* bytes, uint32_t from, uint32_t to, uint32_t* next,
                    uint32_t* words) {
  const uint8_t* b = bytes + from;
  const uint8_t* const end = bytes + to;
  const uint8_t* const end8 = b + ((to - from) & ~7u);
  uint32_t* w = words + from;
  for (; b != end8; b += 8, w += 8) {
    w[0] = next[b[0]];
    next[b[0]] += 1;
    w[1] = next[b[1]];
    next[b[1]] += 1;
    w[2] = next[b[2]];
    next[b[2]] += 1;
    w[3] = next[b[3]];
    next[b[3]] += 1;
    w[4] = next[b[4]];
    next[b[4]] += 1;
    w[5] = next[b[5]];
    next[b[5]] += 1;
    w[6] = next[b[6]];
    next[b[6]] += 1;
    w[7] = next[b[7]];
    next[b[7]] += 1;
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

  // Back from the end, eight bytes a round, then the rest. Each byte is read
  // as the top byte of its word on its own (the words are little-endian),
  // beside the word's position, so that neither needs a shift.
  const uint8_t* const top = reinterpret_cast<const uint8_t*>(words) + 3;
  uintptr_t p = primary;  // a full-width index: 4 x p needs no wrap-around
  uint8_t* out = bytes + count;
  uint8_t* const rest = bytes + (count & 7);
  for (; out != rest; out -= 8) {
    out[-1] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-2] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-3] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-4] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-5] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-6] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-7] = top[4 * p];
    p = words[p] & 0xFFFFFF;
    out[-8] = top[4 * p];
    p = words[p] & 0xFFFFFF;
  }
  while (out != bytes) {
    *--out = top[4 * p];
    p = words[p] & 0xFFFFFF;
  }
}

}  // namespace tessalo
