// Sortz encoding. Each stage mirrors a decoder stage: the models come from
// the armlet's own resources/sortz_models.h, and the arithmetic coder is the
// exact counterpart of the decoder's 16-bit one (bits written least
// significant first in each byte).
#include "tools/lib/sortz/sortz_encoder.h"

#include <divsufsort.h>

#include <algorithm>
#include <memory>

#include "resources/sortz.h"
#include "resources/sortz_models.h"
#include "resources/sortz_state.h"

using namespace tessalo;

namespace {

class BitOutput {
 public:
  void Put(uint32_t bit) {
    current_ |= bit << count_;
    if (++count_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(current_));
      current_ = 0;
      count_ = 0;
    }
  }
  // The decoder reads zero bits past the end, so trailing zero bytes are
  // dropped.
  std::vector<uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(current_));
    while (!bytes_.empty() && bytes_.back() == 0) bytes_.pop_back();
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t current_ = 0;
  int count_ = 0;
};

class ArithEncoder {
 public:
  void Encode(uint32_t lower, uint32_t upper, uint32_t total) {
    const uint32_t range = high_ - low_ + 1;
    high_ = low_ + (range * upper) / total - 1;
    low_ = low_ + (range * lower) / total;
    for (;;) {
      if (high_ < 0x8000) {
        Emit(0);
      } else if (low_ >= 0x8000) {
        Emit(1);
        low_ -= 0x8000;
        high_ -= 0x8000;
      } else if (low_ >= 0x4000 && high_ < 0xC000) {
        ++pending_;
        low_ -= 0x4000;
        high_ -= 0x4000;
      } else {
        break;
      }
      low_ = 2 * low_;
      high_ = 2 * high_ + 1;
    }
  }
  // Two more bits select a quarter inside [low, high] whatever follows.
  std::vector<uint8_t> Finish() {
    ++pending_;
    Emit(low_ < 0x4000 ? 0 : 1);
    return out_.Finish();
  }

 private:
  void Emit(uint32_t bit) {
    out_.Put(bit);
    for (; pending_ > 0; --pending_) out_.Put(bit ^ 1);
  }
  BitOutput out_;
  uint32_t low_ = 0;
  uint32_t high_ = 0xFFFF;
  uint32_t pending_ = 0;
};

std::vector<uint8_t> EncodeLetters(const std::vector<uint8_t>& letters) {
  uint32_t counts[kSortzLetterModels][3] = {};
  ArithEncoder coder;
  uint32_t context = 0;
  uint32_t z = 1;
  SortzSlots slots;
  for (uint8_t letter : letters) {
    const uint32_t m = kSortzContextModel[context];
    SortzLetterSlots(counts[m], slots);
    uint32_t lower, upper;
    SortzLetterBounds(slots, letter, lower, upper);
    coder.Encode(lower, upper, slots.total);
    SortzLetterUpdate(counts[m], m, letter, slots.total, z);
    context = SortzNextContext(context, letter);
  }
  return coder.Finish();
}

template <class Model>
uint32_t PositionOf(const Model& model, uint32_t symbol) {
  for (uint32_t j = 1; j <= model.symbolCount; ++j) {
    if (model.symbol[j] == symbol) return j;
  }
  return 0;  // not reached: every symbol has a position
}

template <class Model, void (*Update)(Model&, uint32_t)>
void EncodeSymbol(ArithEncoder& coder, Model& model, uint32_t symbol) {
  const uint32_t j = PositionOf(model, symbol);
  coder.Encode(SortzModelCum(model, j), SortzModelCum(model, j - 1), SortzModelTotal(model));
  Update(model, j);
}

std::vector<uint8_t> EncodeEscapes(const std::vector<uint8_t>& values, uint32_t alphabet) {
  uint32_t first[kSortzMaxBuckets], size[kSortzMaxBuckets];
  const uint32_t buckets = SortzBuckets(alphabet, first, size);
  auto bucketModel = std::make_unique<SortzModel>();
  auto offsetLists = std::make_unique<SortzModel[]>(kSortzFirstGroupBucket - 1);
  auto offsetGroups = std::make_unique<SortzGroupModel[]>(kSortzMaxBuckets - kSortzFirstGroupBucket);
  SortzModelReset(*bucketModel, buckets);
  for (uint32_t k = 1; k < buckets; ++k) {
    if (k < kSortzFirstGroupBucket) SortzModelReset(offsetLists[k - 1], size[k]);
    else SortzModelReset(offsetGroups[k - kSortzFirstGroupBucket], size[k]);
  }
  ArithEncoder coder;
  for (uint8_t v : values) {
    uint32_t k = buckets - 1;
    while (v < first[k]) --k;
    EncodeSymbol<SortzModel, SortzModelUpdate2<SortzModel>>(coder, *bucketModel, k);
    if (k == 0) continue;
    if (k < kSortzFirstGroupBucket) {
      EncodeSymbol<SortzModel, SortzModelUpdate1<SortzModel>>(coder, offsetLists[k - 1],
                                                              v - first[k]);
    } else {
      EncodeSymbol<SortzGroupModel, SortzModelUpdate1<SortzGroupModel>>(
          coder, offsetGroups[k - kSortzFirstGroupBucket], v - first[k]);
    }
  }
  return coder.Finish();
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> SortzForwardBlockTransform(const uint8_t* data, size_t size,
                                                uint32_t& primary) {
  // Sorting with the end of block above every byte is the reverse of the
  // ordinary suffix order (end below every byte) of the complemented block.
  const saidx_t n = static_cast<saidx_t>(size);
  std::vector<uint8_t> complement(size);
  for (size_t i = 0; i < size; ++i) complement[i] = static_cast<uint8_t>(255 - data[i]);
  std::vector<saidx_t> suffixes(size);
  divsufsort(complement.data(), suffixes.data(), n);
  std::vector<uint8_t> last(size);
  primary = 0;
  for (saidx_t row = 0; row < n; ++row) {
    const saidx_t start = suffixes[n - 1 - row];
    if (start == 0) {
      primary = static_cast<uint32_t>(row);
      last[row] = data[size - 1];
    } else {
      last[row] = data[start - 1];
    }
  }
  return last;
}

std::vector<uint8_t> SortzForwardMtf(const std::vector<uint8_t>& bytes) {
  uint8_t table[256];
  uint8_t where[256];  // position of each value in table
  for (int i = 0; i < 256; ++i) table[i] = where[i] = static_cast<uint8_t>(i);
  bool previousNonZero = false;
  std::vector<uint8_t> ranks(bytes.size());
  for (size_t n = 0; n < bytes.size(); ++n) {
    const uint8_t v = bytes[n];
    const uint32_t r = where[v];
    ranks[n] = static_cast<uint8_t>(r);
    if (r >= 2) {
      for (uint32_t k = r; k > 1; --k) {
        table[k] = table[k - 1];
        where[table[k]] = static_cast<uint8_t>(k);
      }
      table[1] = v;
      where[v] = 1;
      previousNonZero = true;
    } else if (r == 1) {
      if (previousNonZero) {
        table[1] = table[0];
        table[0] = v;
        where[table[1]] = 1;
        where[v] = 0;
      }
      previousNonZero = true;
    } else {
      previousNonZero = false;
    }
  }
  return ranks;
}

std::vector<uint8_t> SortzEncode(const uint8_t* data, size_t size,
                                 const SortzEncodeOptions& options) {
  if (size == 0 || size > kSortzMaxLength) return {};
  const uint32_t length = static_cast<uint32_t>(size);
  const uint32_t capacity = std::max(options.capacity, length);
  const bool lastByteSum = options.lastByteSum && length >= 2;

  std::vector<uint8_t> block(data, data + size);
  if (lastByteSum) block[size - 1] = static_cast<uint8_t>(block[size - 1] - block[size - 2]);

  uint32_t primary = 0;
  const std::vector<uint8_t> ranks =
      SortzForwardMtf(SortzForwardBlockTransform(block.data(), size, primary));

  std::vector<uint8_t> letters(size);
  std::vector<uint8_t> escapes;
  uint32_t maxEscape = 0;
  for (size_t n = 0; n < size; ++n) {
    const uint8_t r = ranks[n];
    letters[n] = r < 2 ? r : 2;
    if (r >= 2) {
      escapes.push_back(static_cast<uint8_t>(r - 2));
      maxEscape = std::max<uint32_t>(maxEscape, r - 2);
    }
  }
  // With two escape values the leftover value joins bucket 0 and cannot be
  // coded, so the alphabet grows to three.
  uint32_t alphabet = escapes.empty() ? 1 : maxEscape + 1;
  if (alphabet == 2) alphabet = 3;

  const std::vector<uint8_t> escapeStream = EncodeEscapes(escapes, alphabet);
  const std::vector<uint8_t> letterStream = EncodeLetters(letters);

  std::vector<uint8_t> out;
  out.reserve(31 + escapeStream.size() + letterStream.size());
  Put32(out, capacity);
  Put32(out, SortzChecksum(data, length));
  out.push_back(0);
  out.push_back(lastByteSum ? 1 : 0);
  Put32(out, length);
  Put32(out, static_cast<uint32_t>(escapes.size()));
  Put32(out, primary);
  out.push_back(static_cast<uint8_t>(alphabet));
  Put32(out, static_cast<uint32_t>(escapeStream.size()));
  out.insert(out.end(), escapeStream.begin(), escapeStream.end());
  Put32(out, static_cast<uint32_t>(letterStream.size()));
  out.insert(out.end(), letterStream.begin(), letterStream.end());
  return out;
}
