// Sortz stream decoding: the header and its limits, the work area, the two
// coding stages, the merge of their outputs, the inverse transforms and the
// checksum over the decoded block. Also the lent work area and the checksum.
#include "resources/sortz.h"

#include "resources/sortz_coder.h"
#include "resources/sortz_models.h"
#include "resources/sortz_state.h"
#include "resources/sortz_transform.h"
#include "runtime/armlet_env.h"
#include "runtime/bytes.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

SortzState g_sortz = {};

// Header layout, read in order through a cursor: capacity (u32), checksum
// (u32), flags (2 bytes; flag bit 8 is bit 0 of the second), length (u32),
// escape count (u32), primary index (u32), alphabet size (1 byte), then the
// escape stream and the letter stream, each after its u32 length.
constexpr uint32_t kMaxLength = 1u << 24;
constexpr uint32_t kMaxAlphabet = 254;

struct StreamHeader {
  uint32_t capacity;        // N
  uint32_t checksum;
  uint32_t lastByteSum;     // flag bit 8
  uint32_t length;          // M
  uint32_t escapeCount;     // Q
  uint32_t primary;         // D
  uint32_t alphabet;        // E
  const uint8_t* escapeStream;
  uint32_t escapeLength;    // L1
  const uint8_t* letterStream;
  uint32_t letterLength;    // L2
};

// Reads the header and checks every field the decoder relies on against the
// bytes available and the format's limits.
bool ReadHeader(const uint8_t* stream, uint32_t available, StreamHeader& h) {
  if (stream == nullptr) return false;
  ByteCursor c = {stream, stream + available};
  const uint8_t* flags = nullptr;
  const uint8_t* alphabet = nullptr;
  if (!TakeLe32(c, h.capacity) || !TakeLe32(c, h.checksum) ||
      (flags = Take(c, 2)) == nullptr || !TakeLe32(c, h.length) ||
      !TakeLe32(c, h.escapeCount) || !TakeLe32(c, h.primary) ||
      (alphabet = Take(c, 1)) == nullptr || !TakeLe32(c, h.escapeLength) ||
      (h.escapeStream = Take(c, h.escapeLength)) == nullptr || !TakeLe32(c, h.letterLength) ||
      (h.letterStream = Take(c, h.letterLength)) == nullptr)
    return false;
  h.lastByteSum = flags[1] & 1u;
  h.alphabet = alphabet[0];

  if (h.length == 0 || h.length > h.capacity || h.length >= kMaxLength) return false;
  if (h.primary >= h.length) return false;
  if (h.alphabet == 0 || h.alphabet > kMaxAlphabet) return false;
  if (h.escapeCount > h.length) return false;
  if (h.lastByteSum && h.length < 2) return false;
  return true;
}

// Where Z stands is known from the contexts alone: Z is 0 after any letter
// other than 0, and only a 0 in context 0 sets it again. Context 0 is
// therefore entered with Z = 0 only from contexts 9 and 18 (a letter other
// than 0 three letters back), and with Z = 1 from context 0 itself (and at
// the start). Elsewhere Z is 0. So the decoder runs on 28 states: the 27
// contexts, context 0 standing for context 0 with Z = 1, and state 27 for
// context 0 with Z = 0; no flag is kept.
constexpr uint32_t kLetterStates = kSortzLetterContexts + 1;
constexpr uint32_t kFreshZeroState = kSortzLetterContexts;  // context 0 with Z = 0

// One step per state and letter: the limit of the update that follows the
// letter (0 for the reset of a 0 in state 27, which halves whatever the
// total and adds one more), the next state (times 3, the index of its
// steps) in the low byte of next, and above it where the counts of that
// state's model start among all models' counts (model x 3), so that one
// register holds both.
struct LetterStep {
  uint16_t limit;
  uint16_t next;  // next state x 3 | its model x 3 << 8
};

struct LetterSteps {
  LetterStep value[kLetterStates * 3];
};

constexpr LetterSteps MakeLetterSteps() {
  LetterSteps t = {};
  for (uint32_t state = 0; state < kLetterStates; ++state) {
    const uint32_t context = state == kFreshZeroState ? 0 : state;
    for (uint32_t letter = 0; letter < 3; ++letter) {
      uint32_t next = SortzNextContext(context, letter);
      if (next == 0 && context != 0) next = kFreshZeroState;
      uint32_t limit = kSortzModelLimit[kSortzContextModel[context]];
      if (context == 0 && letter == 0) limit = state == kFreshZeroState ? 0 : kSortzZLimit;
      const uint32_t model = kSortzContextModel[next == kFreshZeroState ? 0 : next];
      t.value[state * 3 + letter] = {static_cast<uint16_t>(limit),
                                     static_cast<uint16_t>(next * 3 | model * 3 << 8)};
    }
  }
  return t;
}

constexpr LetterSteps kLetterSteps = MakeLetterSteps();

// The number of escape letters (2) among count letters. Letters are 0, 1 and
// 2, so bit 1 of a byte marks an escape: sixteen letters a round as two
// words, their bits 1 summed lane by lane (at most 127 rounds, so no lane
// passes 254), then the lanes added up.
uint32_t CountEscapeLetters(const uint8_t* letters, uint32_t count) {
  constexpr uint64_t kBit1 = 0x0202020202020202u;
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
  uint32_t escapes = 0;
  const uint8_t* p = letters;
  const uint8_t* const end = letters + count;
  while (end - p >= 16) {
    const uint8_t* const stop = end - p >= 127 * 16 ? p + 127 * 16 : p + (end - p) / 16 * 16;
    uint64_t lanes = 0, lanes2 = 0;
    for (; p != stop; p += 16) {
      uint64_t v, w;
      __builtin_memcpy(&v, p, sizeof v);
      __builtin_memcpy(&w, p + 8, sizeof w);
      lanes += v & kBit1;
      lanes2 += w & kBit1;
    }
    lanes = (lanes >> 1) + (lanes2 >> 1);                      // eight lanes of at most 254
    lanes = (lanes & kLowBytes) + ((lanes >> 8) & kLowBytes);  // four of at most 508
    escapes += static_cast<uint32_t>((lanes * 0x0001000100010001u) >> 48);
  }
  for (; p != end; ++p) escapes += *p >> 1;
  return escapes;
}

// Stage A: M letters into out. Returns the number of escape letters. (Each
// stage stays a function of its own, so that a profile names it.)
__attribute__((noinline)) uint32_t DecodeLetters(SortzState& state, const uint8_t* bytes,
                                                 uint32_t byteCount, uint8_t* out, uint32_t count) {
  for (int m = 0; m < kSortzLetterModels; ++m) {
    state.letterCounts[m][0] = state.letterCounts[m][1] = state.letterCounts[m][2] = 0;
  }
  SortzArithDecoder d;
  SortzArithStart(d, bytes, byteCount);
  uint32_t where = 0;  // as LetterStep::next: state 0 (context 0, Z = 1), model 0
  uint32_t* const allCounts = &state.letterCounts[0][0];
  uint8_t* const letters = out;
  // The output position stands for the letter index (one register less).
  uint8_t* const outEnd = out + count;
  while (out != outEnd) {
    const uint32_t steps = where & 0xFF;
    uint32_t* const counts = allCounts + (where >> 8);
    if (steps == 0) {
      // Runs of rank 0 in context 0 with Z = 1 (model 0): while letter 0
      // holds the top slot and the point lies in it, the slot is
      // [total - a, total), the interval keeps its top and the update only
      // adds to count 0. Letter 0 keeps the top slot as its count grows, and
      // the other two counts stay as they are until the counts halve.
      uint32_t c0 = counts[0];
      const uint32_t b = counts[1] + 1, c = counts[2] + 1, bc = b + c;
      if (c0 + 1 >= b && (b >= c || c0 + 1 > c)) {  // the ordering cases with letter 0 on top
        bool inTop = true;
        for (;;) {
          const uint32_t total = c0 + 1 + bc;
          // The point reaches the top slot exactly when the offset reaches
          // that slot's lower end, range x (b + c) / total.
          const uint32_t lower = SortzDivide(bc * d.range, total);
          if (SortzArithOffset(d) < lower) {
            inTop = false;  // the general decode below takes this letter
            break;
          }
          SortzArithSet(d, lower, d.range - lower);
          *out++ = 0;
          if (total > kSortzZLimit) {
            counts[1] /= 2;
            counts[2] /= 2;
            c0 = c0 / 2 + 2;
            break;  // the order is to be found again
          }
          c0 += 2;
          if (out == outEnd) break;
        }
        counts[0] = c0;
        if (inTop) continue;
      }
    }
    // The slots as in SortzLetterSlots. Whatever the ordering case, the
    // bottom slot holds the smallest frequency and the top slot the
    // largest, so the bounds need no table. The ordering cases' letters, ties
    // included, come to this: letter 2 is at the bottom when c <= min(a, b)
    // and on top when c > max(a - 1, b); otherwise the bottom is 1 when
    // a >= b, else 0, and the top the other of the two. The middle slot
    // holds the letter left over.
    const uint32_t a = counts[0] + 1, b = counts[1] + 1, c = counts[2] + 1;
    const uint32_t total = a + b + c;
    const bool aBelowB = a < b;
    const uint32_t minAB = aBelowB ? a : b, maxAB = aBelowB ? b : a;
    const uint32_t smallest = c < minAB ? c : minAB;
    const uint32_t largest = c > maxAB ? c : maxAB;
    const uint32_t bound1 = smallest, bound2 = total - largest;
    // (Written as arithmetic: the comparisons go either way at random, and
    // GCC would branch on them.)
    const uint32_t cAtBottom = uint32_t(c <= minAB), cOnTop = uint32_t(c > (a - 1 > b ? a - 1 : b));
    const uint32_t bottomLetter = (uint32_t(!aBelowB) | cAtBottom << 1) & ~cAtBottom;
    const uint32_t topLetter = (uint32_t(aBelowB) | cOnTop << 1) & ~cOnTop;
    // The slot is the number of inner bounds the coded point reaches.
    const uint32_t above = SortzArithAbove(d, total);
    const uint32_t scaled1 = bound1 * d.range, scaled2 = bound2 * d.range;
    const bool reachesMiddle = scaled1 < above;
    const bool reachesTop = scaled2 < above;
    const uint32_t letter =
        reachesTop ? topLetter : (reachesMiddle ? 3 - bottomLetter - topLetter : bottomLetter);
    // The top slot keeps the interval's top (no upper bound to divide).
    if (reachesTop) {
      SortzArithNarrowTop(d, scaled2, total);
    } else if (reachesMiddle) {
      SortzArithNarrow(d, scaled1, scaled2, total);
    } else {
      SortzArithNarrowBottom(d, scaled1, total);
    }
    *out++ = static_cast<uint8_t>(letter);
    // The update of SortzLetterUpdate, its limit (and Z) from the step.
    const LetterStep step = kLetterSteps.value[steps + letter];
    if (total > step.limit) {
      counts[0] /= 2;
      counts[1] /= 2;
      counts[2] /= 2;
      if (step.limit == 0) counts[0] += 1;  // the reset: count 0 / 2 + 3
    }
    counts[letter] += 2;
    where = step.next;
  }
  return CountEscapeLetters(letters, count);
}

// Decodes one position of a list model and adapts it with update.
template <void (*Update)(SortzModel&, uint32_t)>
uint32_t DecodeSymbol(SortzArithDecoder& d, SortzModel& model) {
  const uint32_t total = model.cum[0];
  const SortzArithPoint point = SortzArithLocate(d, total);
  const uint32_t j = SortzModelFindScaled(model, point.scaled, point.range);
  const uint32_t symbol = model.symbol[j];
  SortzArithConsume(d, model.cum[j], model.cum[j - 1], total);
  Update(model, j);
  return symbol;
}

// Decodes one position of a group model (an offset model) and adapts it.
uint32_t DecodeGroupSymbol(SortzArithDecoder& d, SortzGroupModel& model) {
  const uint32_t total = model.total;
  const SortzArithPoint point = SortzArithLocate(d, total);
  uint32_t lower;
  const uint32_t j = SortzGroupFind(model, point.scaled, point.range, lower);
  const uint32_t symbol = model.symbol[j];
  SortzArithConsume(d, lower, lower + model.freq[j], total);
  SortzModelUpdate1(model, j);
  return symbol;
}

// Stage B: count escape values into out, each stored as value + 2.
__attribute__((noinline)) void DecodeEscapes(SortzState& state, const uint8_t* bytes,
                                             uint32_t byteCount, uint32_t alphabet, uint8_t* out,
                                             uint32_t count) {
  uint32_t size[kSortzMaxBuckets];
  const uint32_t buckets = SortzBuckets(alphabet, state.bucketFirst, size);
  SortzModelReset(state.bucketModel, buckets);
  for (uint32_t k = 1; k < buckets; ++k) {
    if (k < kSortzFirstGroupBucket) SortzModelReset(state.offsetList[k - 1], size[k]);
    else SortzModelReset(state.offsetGroup[k - kSortzFirstGroupBucket], size[k]);
  }
  SortzArithDecoder d;
  SortzArithStart(d, bytes, byteCount);
  for (uint32_t q = 0; q < count; ++q) {
    const uint32_t k = DecodeSymbol<SortzModelUpdate2>(d, state.bucketModel);
    uint32_t value = 0;
    if (k != 0) {
      value = state.bucketFirst[k] +
              (k < kSortzFirstGroupBucket
                   ? DecodeSymbol<SortzModelUpdate1>(d, state.offsetList[k - 1])
                   : DecodeGroupSymbol(d, state.offsetGroup[k - kSortzFirstGroupBucket]));
    }
    out[q] = static_cast<uint8_t>(value + 2);
  }
}

int32_t Fail(SortzState& state, int32_t status, uint8_t* work, uint8_t* output) {
  if (work) Free(work);
  if (output) Free(output);
  state.status = status;
  return 0;
}

}  // namespace

SortzState& SortzSystemState() { return g_sortz; }

int32_t SortzStatus(const SortzState& state) { return state.status; }

uint32_t SortzChecksum(const uint8_t* bytes, uint32_t count) {
  // Per byte the register rotates right by 8 and takes the byte into its top
  // byte; four bytes in a row therefore amount to one little-endian word
  // XORed into an unrotated register.
  uint32_t h = 0xFFFFFFFFu;
  uint32_t n = 0;
  for (; n + 4 <= count; n += 4) h ^= ReadLe32(bytes + n);
  for (; n < count; ++n) h = (h >> 8) ^ (((h ^ bytes[n]) & 0xFFu) << 24);
  return h;
}

int SortzSetWorkBlock(void* block, uint32_t size) {
  SortzState& state = SortzSystemState();
  state.workBlock = static_cast<uint8_t*>(block);
  state.workBlockSize = block ? size : 0;
  if (size >= SortzWorkBlockNeeded()) return 1;
  if (g_env) g_env->statusSortz = static_cast<uint8_t>(kSortzBlockSmall);
  return 0;
}

void SortzClearWorkBlock() {
  SortzState& state = SortzSystemState();
  state.workBlock = nullptr;
  state.workBlockSize = 0;
}

uint32_t SortzDecode(SortzState& state, const uint8_t* stream, uint8_t** output) {
  return SortzDecodeSized(state, stream, 0xFFFFFFFFu, output);
}

uint32_t SortzDecodeSized(SortzState& state, const uint8_t* stream, uint32_t available,
                          uint8_t** output) {
  state.status = kSortzOk;
  StreamHeader h;
  if (output == nullptr || !ReadHeader(stream, available, h)) return Fail(state, kSortzBadData, nullptr, nullptr);
  state.expectedChecksum = h.checksum;

  // Work area: the lent block when large enough (from its first aligned
  // word), otherwise the heap.
  const uint64_t workSize = (uint64_t(h.capacity) + 16) * 4;
  uint8_t* work = nullptr;
  uint8_t* allocatedWork = nullptr;
  if (state.workBlock) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(state.workBlock);
    const uint32_t skip = static_cast<uint32_t>((4 - (address & 3)) & 3);
    if (state.workBlockSize >= skip && state.workBlockSize - skip >= workSize) {
      work = state.workBlock + skip;
    }
  }
  if (work == nullptr) {
    if (workSize > 0x7FFFFFFF) return Fail(state, kSortzNoMemory, nullptr, nullptr);
    allocatedWork = static_cast<uint8_t*>(Malloc(static_cast<int32_t>(workSize)));
    if (allocatedWork == nullptr) return Fail(state, kSortzNoMemory, nullptr, nullptr);
    work = allocatedWork;
  }

  // Output: the caller's buffer, or N bytes of heap.
  uint8_t* out = *output;
  uint8_t* allocatedOut = nullptr;
  if (out == nullptr) {
    if (h.capacity > 0x7FFFFFFF) return Fail(state, kSortzNoMemory, allocatedWork, nullptr);
    allocatedOut = static_cast<uint8_t*>(Malloc(static_cast<int32_t>(h.capacity)));
    if (allocatedOut == nullptr) return Fail(state, kSortzNoMemory, allocatedWork, nullptr);
    out = allocatedOut;
  }

  // The escape stream goes to the first 32-byte boundary at or below
  // work + N + 32 (an absolute address), the letter stream to the start.
  const uintptr_t workAddress = reinterpret_cast<uintptr_t>(work);
  const uint64_t escapeAt =
      ((workAddress + h.capacity + 32) & ~uintptr_t(31)) - workAddress;
  if (h.letterLength > escapeAt || escapeAt + h.escapeLength > workSize) {
    return Fail(state, kSortzBadData, allocatedWork, allocatedOut);
  }
  uint8_t* escapes = work + escapeAt;
  MemCopy(escapes, h.escapeStream, static_cast<int32_t>(h.escapeLength));
  MemCopy(work, h.letterStream, static_cast<int32_t>(h.letterLength));
  state.position = h.letterStream;
  state.end = h.letterStream + h.letterLength;

  const uint32_t escapeLetters = DecodeLetters(state, work, h.letterLength, out, h.length);
  if (escapeLetters > h.escapeCount) return Fail(state, kSortzBadData, allocatedWork, allocatedOut);
  state.position = h.escapeStream;
  state.end = h.escapeStream + h.escapeLength;
  DecodeEscapes(state, escapes, h.escapeLength, h.alphabet, work, h.escapeCount);
  SortzInverseMtf(state, out, h.length, work);
  SortzInverseBlockTransform(state, out, h.length, h.primary, reinterpret_cast<uint32_t*>(work));
  if (h.lastByteSum) out[h.length - 1] = static_cast<uint8_t>(out[h.length - 1] + out[h.length - 2]);

  if (SortzChecksum(out, h.length) != h.checksum) {
    return Fail(state, kSortzBadData, allocatedWork, allocatedOut);
  }
  if (allocatedWork) Free(allocatedWork);
  if (allocatedOut) {
    uint8_t* shrunk = static_cast<uint8_t*>(Realloc(allocatedOut, static_cast<int32_t>(h.length)));
    *output = shrunk ? shrunk : allocatedOut;
  }
  return h.length;
}

}  // namespace tessalo
