// The adaptive models of the two Sortz coding stages. The encoder of the
// archive tool includes this header too, so both sides adapt identically.
//
// Stage A codes letters 0, 1, 2 (move-to-front ranks 0 and 1, and an escape)
// in a context of the three previous letters; 27 contexts share 14 models of
// three counts. Stage B codes an escape value as a bucket number plus an
// offset inside the bucket, with frequency-ordered models.
#pragma once
#include <cstdint>

#include "resources/sortz_state.h"

namespace tessalo {

// ---- Stage A -------------------------------------------------------------

// Context 9 x s3 + 3 x s2 + s1 to model.
constexpr uint8_t kSortzContextModel[kSortzLetterContexts] = {
    0, 1, 7, 2, 3, 8, 4, 10, 9, 2, 12, 11, 2, 3, 8, 5, 5, 9, 4, 7, 8, 4, 10, 9, 6, 6, 13};

// Total above which a model halves its counts (when Z is 0).
constexpr uint32_t kSortzModelLimit[kSortzLetterModels] = {
    256, 96, 128, 128, 144, 144, 144, 144, 144, 144, 144, 128, 128, 256};

constexpr uint32_t kSortzZLimit = 8192;

// The letters in the bottom, middle and top slot of [0, T), per ordering case.
constexpr uint8_t kSortzSlotOrder[6][3] = {
    {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {0, 1, 2}};

// The ordering case from four comparisons of the frequencies a, b, c of
// letters 0, 1, 2, indexed (a >= b) x 8 + (b >= c) x 4 + (a >= c) x 2 + (c >= a):
//   a >= b, b >= c: 0;  a >= b, b < c: 1 if c >= a, else 2;
//   a < b, a >= c: 3;   a < b, a < c: 4 if b >= c, else 5.
struct SortzSlotCases {
  uint8_t value[16];
};

constexpr SortzSlotCases SortzMakeSlotCases() {
  SortzSlotCases t = {};
  for (uint32_t i = 0; i < 16; ++i) {
    const bool aAtLeastB = i & 8, bAtLeastC = i & 4, aAtLeastC = i & 2, cAtLeastA = i & 1;
    if (aAtLeastB) {
      t.value[i] = bAtLeastC ? 0 : (cAtLeastA ? 1 : 2);
    } else {
      t.value[i] = aAtLeastC ? 3 : (bAtLeastC ? 4 : 5);
    }
  }
  return t;
}

inline constexpr SortzSlotCases kSortzSlotCases = SortzMakeSlotCases();

// The slots of one model: which letter sits where, and their bounds: slot s
// is [bound[s], bound[s + 1]), bound[3] the total.
struct SortzSlots {
  const uint8_t* order;  // bottom, middle, top letter
  uint32_t bound[4];
  uint32_t total;
};

inline void SortzLetterSlots(const uint32_t counts[3], SortzSlots& s) {
  const uint32_t freq[3] = {counts[0] + 1, counts[1] + 1, counts[2] + 1};
  const uint32_t a = freq[0], b = freq[1], c = freq[2];
  const uint32_t index = uint32_t(a >= b) << 3 | uint32_t(b >= c) << 2 | uint32_t(a >= c) << 1 |
                         uint32_t(c >= a);
  s.order = kSortzSlotOrder[kSortzSlotCases.value[index]];
  s.total = a + b + c;
  s.bound[0] = 0;
  s.bound[1] = freq[s.order[0]];
  s.bound[2] = s.bound[1] + freq[s.order[1]];
  s.bound[3] = s.total;
}

// Bounds of a letter's slot.
inline void SortzLetterBounds(const SortzSlots& s, uint32_t letter, uint32_t& lower,
                              uint32_t& upper) {
  const uint32_t slot = s.order[0] == letter ? 0 : (s.order[1] == letter ? 1 : 2);
  lower = s.bound[slot];
  upper = s.bound[slot + 1];
}

// Adapts model m after coding letter; total is the model's total before the
// update; z is the stream's Z flag.
inline void SortzLetterUpdate(uint32_t counts[3], uint32_t m, uint32_t letter, uint32_t total,
                              uint32_t& z) {
  if (letter == 0 && m == 0 && z == 0) {
    z = 1;
    counts[0] = counts[0] / 2 + 3;
    counts[1] /= 2;
    counts[2] /= 2;
    return;
  }
  if (letter != 0) z = 0;
  const uint32_t limit = z ? kSortzZLimit : kSortzModelLimit[m];
  if (total > limit) {
    counts[0] /= 2;
    counts[1] /= 2;
    counts[2] /= 2;
  }
  counts[letter] += 2;
}

// The context after letter follows context.
constexpr uint32_t SortzNextContext(uint32_t context, uint32_t letter) {
  return (context % 9) * 3 + letter;
}

// ---- Stage B -------------------------------------------------------------

// Splits the escape values 0..escapeCount-1 into buckets: bucket 0 holds
// value 0, bucket k the 2^k values from 2^k - 1 while they fill it, and the
// remainder joins the last bucket formed. Returns the number of buckets and
// fills first[k] and size[k].
inline uint32_t SortzBuckets(uint32_t escapeCount, uint32_t first[kSortzMaxBuckets],
                             uint32_t size[kSortzMaxBuckets]) {
  uint32_t buckets = 1;
  first[0] = 0;
  size[0] = 1;
  uint32_t remaining = escapeCount > 0 ? escapeCount - 1 : 0;
  while (buckets < kSortzMaxBuckets && remaining >= (1u << buckets)) {
    first[buckets] = (1u << buckets) - 1;
    size[buckets] = 1u << buckets;
    remaining -= 1u << buckets;
    ++buckets;
  }
  size[buckets - 1] += remaining;
  return buckets;
}

// n symbols (n <= 255), symbol i - 1 at position i, all frequencies 1.
// Positions above n keep cum 0, which every point reaches.
inline void SortzModelReset(SortzModel& model, uint32_t n) {
  model.symbolCount = n;
  model.freq[0] = 0;
  model.symbol[0] = 0;
  for (uint32_t i = 0; i < kSortzModelRoom; ++i) {
    if (i > 0 && i <= n) {
      model.freq[i] = 1;
      model.symbol[i] = i - 1;
    }
    model.cum[i] = static_cast<uint16_t>(i <= n ? n - i : 0);
  }
}

// The sums of a group model from its frequencies (positions above n count 0).
inline void SortzModelResum(SortzGroupModel& model) {
  const uint32_t n = model.symbolCount;
  uint32_t total = 0;
  for (int32_t g = kSortzGroups - 1; g >= 0; --g) {
    model.outer[g] = static_cast<uint16_t>(total);
    uint32_t inside = 0;
    for (int32_t l = kSortzGroupSize - 1; l >= 0; --l) {
      const uint32_t p = uint32_t(g * kSortzGroupSize + l) + 1;
      model.inner[p - 1] = static_cast<uint16_t>(inside);
      if (p <= n) inside += model.freq[p];
    }
    total += inside;
  }
  model.total = total;
}

// Positions past n get frequency 0, so that a search back over eight
// positions never meets one left from a larger model.
inline void SortzModelReset(SortzGroupModel& model, uint32_t n) {
  model.symbolCount = n;
  model.freq[0] = kSortzFreqBarrier;
  model.symbol[0] = 0;
  for (uint32_t i = 1; i < kSortzModelRoom; ++i) {
    model.freq[i] = i <= n ? 1 : 0;
    if (i <= n) model.symbol[i] = i - 1;
  }
  SortzModelResum(model);
}

inline uint32_t SortzModelTotal(const SortzModel& model) { return model.cum[0]; }
inline uint32_t SortzModelTotal(const SortzGroupModel& model) { return model.total; }

// cum[p]: the sum of the frequencies at positions above p (p <= n).
inline uint32_t SortzModelCum(const SortzModel& model, uint32_t p) { return model.cum[p]; }

inline uint32_t SortzModelCum(const SortzGroupModel& model, uint32_t p) {
  if (p == 0) return model.total;
  return uint32_t(model.outer[(p - 1) / kSortzGroupSize]) + model.inner[p - 1];
}

// Eight adjacent sums (cumulative frequencies) as one vector, loaded and
// stored whole at any alignment. Every sum is at most 16,384, so signed
// 16-bit lanes hold them, and a signed compare is one instruction on SSE2.
typedef int16_t SortzSums __attribute__((vector_size(16)));

inline SortzSums SortzLoadSums(const uint16_t* p) {
  SortzSums v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline void SortzStoreSums(uint16_t* p, SortzSums v) { __builtin_memcpy(p, &v, sizeof v); }

// The number of true lanes (-1) among the sixteen of low and high, where
// they form a run from the first lane of low, counted with generic vector
// operations only.
inline uint32_t SortzLeadingLanesPortable(SortzSums low, SortzSums high) {
  // Each lane 0, 1 or 2; the two halves of the vector then add without
  // carries between lanes, and a multiply gathers the four lanes at the top.
  const SortzSums lanes = -(low + high);
  uint64_t half[2];
  __builtin_memcpy(half, &lanes, sizeof half);
  return static_cast<uint32_t>(((half[0] + half[1]) * 0x0001000100010001ull) >> 48);
}

// The same; on SSE2 (every x86-64) the lanes' mask is a run of ones from
// bit 0, and its length is the count.
inline uint32_t SortzLeadingLanes(SortzSums low, SortzSums high) {
#if defined(__SSE2__)
  typedef char SortzMaskBytes __attribute__((vector_size(16)));
  const SortzMaskBytes bytes = __builtin_ia32_packsswb128(low, high);
  const uint32_t mask = static_cast<uint32_t>(__builtin_ia32_pmovmskb128(bytes));
  return static_cast<uint32_t>(__builtin_ctz(~mask));
#else
  return SortzLeadingLanesPortable(low, high);
#endif
}

inline SortzSums SortzBroadcast(uint32_t value) {
  const int16_t v = static_cast<int16_t>(value);
  return SortzSums{v, v, v, v, v, v, v, v};
}

// Frequencies never increase from one position to the next (every update
// keeps them so), and cum strictly decreases, so both can be searched by
// halving. The halving selects instead of branching: its steps go either
// way with no pattern to predict.

// The smallest position p in [low, high] with values[p] <= bound; values
// must not increase over the range and values[high] <= bound.
template <class Value>
inline uint32_t SortzFirstAtMost(const Value* values, uint32_t low, uint32_t high,
                                 uint32_t bound) {
  uint32_t base = low, length = high - low + 1;
  while (length > 1) {
    const uint32_t half = length / 2;
    base = values[base + half] > bound ? base + half : base;
    length -= half;
  }
  return base + uint32_t(values[base] > bound);
}

// The smallest position j >= 1 with cum[j] <= target, for target =
// scaled / range, without dividing: cum[j] <= target exactly when
// cum[j] x range <= scaled.
inline uint32_t SortzModelFindScaled(const SortzModel& model, uint32_t scaled, uint32_t range) {
  const uint32_t n = model.symbolCount;
  if (n <= 8) {
    // Small models (the bucket model among them): from the most frequent
    // symbol down, which is where the point mostly lies. cum[n] is 0, which
    // every point reaches.
    uint32_t j = 1;
    while (model.cum[j] * range > scaled) ++j;
    return j;
  }
  // The most frequent symbol first. Then the last position p the point
  // does not reach, from 1 up by falling powers of two: p stays below n,
  // and a step beyond n meets cum 0 (n <= 255 keeps every step inside).
  if (model.cum[1] * range <= scaled) return 1;
  const uint32_t target = scaled / range;  // cum[p] x range > scaled exactly when cum[p] > target
  uint32_t p = 1;
  for (uint32_t step = 1u << (31 - __builtin_clz(n - 1)); step > 0; step >>= 1) {
    p = model.cum[p + step] > target ? p + step : p;
  }
  return p + 1;
}

// How many of the sixteen sums from p exceed bound (bound < 2^15); the sums
// never increase from one to the next, so those above bound come first.
inline uint32_t SortzCountAbove(const uint16_t* p, uint32_t bound) {
  const SortzSums limit = SortzBroadcast(bound);
  return SortzLeadingLanes(SortzLoadSums(p) > limit, SortzLoadSums(p + 8) > limit);
}

// The smallest position j >= 1 with cum[j] <= target (target = scaled /
// range) in a group model, and lower = cum[j]. Sums fall from position to
// position, so the groups whose sums above them exceed the target come first
// and their count is j's group; inside it the same count of the positions
// whose sums exceed what the target leaves gives j. The last position of
// every group (and every one past n) has inner 0, so the count stops there.
__attribute__((always_inline)) inline uint32_t SortzGroupFind(const SortzGroupModel& model,
                                                              uint32_t scaled, uint32_t range,
                                                              uint32_t& lower) {
  const uint32_t target = scaled / range;
  const uint32_t g = SortzCountAbove(model.outer, target);
  const uint32_t outer = model.outer[g];
  const uint32_t first = g * kSortzGroupSize;
  const uint32_t l = first + SortzCountAbove(model.inner + first, target - outer);
  lower = outer + model.inner[l];
  return l + 1;
}

inline uint32_t SortzModelFindScaled(const SortzGroupModel& model, uint32_t scaled,
                                     uint32_t range) {
  uint32_t lower;
  return SortzGroupFind(model, scaled, range, lower);
}

// cum[k] += amount for k < to, eight at a time.
inline void SortzAddToCum(uint16_t* cum, uint32_t to, uint32_t amount) {
  const int16_t a = static_cast<int16_t>(amount);
  const SortzSums add = {a, a, a, a, a, a, a, a};
  const SortzSums lane = {0, 1, 2, 3, 4, 5, 6, 7};
  if (to <= 8) {
    // Within the first eight: a fixed pass under a mask, no branches.
    const int16_t t = static_cast<int16_t>(to);
    const SortzSums end = {t, t, t, t, t, t, t, t};
    SortzStoreSums(cum, SortzLoadSums(cum) + (add & (lane < end)));
    return;
  }
  uint32_t k = 0;
  for (; k + 16 <= to; k += 16) {
    SortzStoreSums(cum + k, SortzLoadSums(cum + k) + add);
    SortzStoreSums(cum + k + 8, SortzLoadSums(cum + k + 8) + add);
  }
  if (k + 8 <= to) {
    SortzStoreSums(cum + k, SortzLoadSums(cum + k) + add);
    k += 8;
  }
  if (k < to) {
    // The last eight below to, under a mask for those not yet raised.
    const int16_t f = static_cast<int16_t>(k - (to - 8));
    const SortzSums from = {f, f, f, f, f, f, f, f};
    SortzStoreSums(cum + to - 8, SortzLoadSums(cum + to - 8) + (add & (lane >= from)));
  }
}

// The frequency at position i rises by amount, and with it the sums that
// count it.
inline void SortzModelAdd(SortzModel& model, uint32_t i, uint32_t amount) {
  model.freq[i] += amount;
  SortzAddToCum(model.cum, i, amount);
}

// The sixteen lanes from p below lanes rise by amount.
inline void SortzAddBelow(uint16_t* p, uint32_t lanes, uint32_t amount) {
  const int16_t a = static_cast<int16_t>(amount), n = static_cast<int16_t>(lanes);
  const SortzSums add = {a, a, a, a, a, a, a, a}, limit = {n, n, n, n, n, n, n, n};
  const SortzSums lane0 = {0, 1, 2, 3, 4, 5, 6, 7}, lane8 = {8, 9, 10, 11, 12, 13, 14, 15};
  SortzStoreSums(p, SortzLoadSums(p) + (add & (lane0 < limit)));
  SortzStoreSums(p + 8, SortzLoadSums(p + 8) + (add & (lane8 < limit)));
}

inline void SortzModelAdd(SortzGroupModel& model, uint32_t i, uint32_t amount) {
  model.freq[i] += amount;
  model.total += amount;
  const uint32_t l = i - 1;
  SortzAddBelow(model.inner + (l & ~uint32_t(kSortzGroupSize - 1)), l % kSortzGroupSize, amount);
  SortzAddBelow(model.outer, l / kSortzGroupSize, amount);
}

inline void SortzModelRescale(SortzModel& model) {
  const uint32_t n = model.symbolCount;
  uint32_t sum = 0;
  model.cum[n] = 0;
  for (uint32_t i = n; i >= 1; --i) {
    model.freq[i] = (model.freq[i] + 1) / 2;
    sum += model.freq[i];
    model.cum[i - 1] = static_cast<uint16_t>(sum);
  }
}

inline void SortzModelRescale(SortzGroupModel& model) {
  for (uint32_t i = 1; i <= model.symbolCount; ++i) model.freq[i] = (model.freq[i] + 1) / 2;
  SortzModelResum(model);
}

// The first position of the run of equal frequencies that ends at j, with
// the symbol at j moved there.
template <class Model>
inline uint32_t SortzModelMoveUp(Model& model, uint32_t j) {
  const uint32_t f = model.freq[j];
  uint32_t i = j;
  if (j > 1 && model.freq[j - 1] == f) {
    // Back from j by doubling distances while the frequency holds, then
    // halving between the last position found equal and the first beyond.
    uint32_t equal = j - 1, distance = 1;
    while (equal > distance && model.freq[equal - distance] == f) {
      equal -= distance;
      distance <<= 1;
    }
    const uint32_t from = equal > distance ? equal - distance + 1 : 1;
    i = SortzFirstAtMost(model.freq, from, equal, f);
  }
  if (i < j) {
    const uint32_t t = model.symbol[i];
    model.symbol[i] = model.symbol[j];
    model.symbol[j] = t;
  }
  return i;
}

// The smallest position p <= j with freq[p] <= f, given freq[j] <= f, where
// frequencies never increase from kSortzFreqBarrier at freq[0] on: eight
// positions at a time back from j (those from j on are never above f), the
// ones above f coming first and counted by lanes; a second round only when
// eight equal frequencies fill the window.
inline uint32_t SortzFirstNotAbove(const uint16_t* freq, uint32_t j, uint32_t f) {
  const SortzSums limit = SortzBroadcast(f);
  uint32_t start = (j < 8 ? 8 : j) - 8;
  uint32_t above;
  while ((above = SortzLeadingLanes(SortzLoadSums(freq + start) > limit, SortzSums{})) == 0) {
    start = (start < 8 ? 8 : start) - 8;
  }
  return start + above;
}

// In a group model (the offsets of 32 values and more, on PNG files near
// uniform) runs of equal frequencies are common and their length
// unpredictable: the run start is found without a branch on it, and the
// exchange is made even with j itself.
inline uint32_t SortzModelMoveUp(SortzGroupModel& model, uint32_t j) {
  const uint32_t i = SortzFirstNotAbove(model.freq, j, model.freq[j]);
  const uint32_t t = model.symbol[i];
  model.symbol[i] = model.symbol[j];
  model.symbol[j] = t;
  return i;
}

// Offset models: increment 1, rescaled at min(128 n, 16384).
template <class Model>
inline void SortzModelUpdate1(Model& model, uint32_t j) {
  const uint32_t n = model.symbolCount;
  const uint32_t limit = 128 * n < 16384 ? 128 * n : 16384;
  if (SortzModelTotal(model) >= limit) SortzModelRescale(model);
  const uint32_t i = SortzModelMoveUp(model, j);
  SortzModelAdd(model, i, 1);
}

// Bucket model: increment 2, rescaled at 256. A symbol that passes the run of
// frequencies one above its own trades places with the run's first symbol,
// which keeps its frequency.
template <class Model>
inline void SortzModelUpdate2(Model& model, uint32_t j) {
  if (SortzModelTotal(model) >= 256) SortzModelRescale(model);
  const uint32_t i = SortzModelMoveUp(model, j);
  const uint32_t f = model.freq[i];
  const uint32_t h =
      (i == 1 || model.freq[i - 1] != f + 1) ? i : SortzFirstAtMost(model.freq, 1, i, f + 1);
  if (h < i) {
    const uint32_t t = model.symbol[h];
    model.symbol[h] = model.symbol[i];
    model.symbol[i] = t;
    SortzModelAdd(model, h, 1);
    SortzModelAdd(model, i, 1);
  } else {
    SortzModelAdd(model, i, 2);
  }
}

}  // namespace tessalo
