// The Sortz decoder's one state record: the status of the latest decode, the
// lent work area, the adaptive models of both coding stages and the tables of
// the inverse transforms. Every decode resets what it uses, so streams are
// independent of each other.
#pragma once
#include <cstdint>

namespace tessalo {

// Stage A: three letters (rank 0, rank 1, escape) coded in 27 contexts that
// share 14 models.
constexpr int kSortzLetterModels = 14;
constexpr int kSortzLetterContexts = 27;

// Stage B: escape values coded as a bucket (up to 8) plus an offset inside it.
constexpr int kSortzMaxBuckets = 8;
// The first bucket whose offsets use a tree model (64 values and more).
constexpr int kSortzFirstTreeBucket = 6;
constexpr int kSortzModelRoom = 256;  // positions 0..255; symbols at 1..n

// An adaptive frequency model with its symbols ordered by frequency: position
// i (1..n) holds symbol[i] with frequency freq[i]; cum[i] is the sum of the
// frequencies at positions above i and cum[0] the total (which rescaling
// keeps at most 16,384, so 16 bits hold it).
struct SortzModel {
  uint32_t symbolCount;
  uint32_t freq[kSortzModelRoom];
  uint16_t cum[kSortzModelRoom];
  uint32_t symbol[kSortzModelRoom];
};

// The same model for many symbols (the offset models), with its frequencies
// summed in a binary indexed tree instead of cum, so that a search and an
// update each take about log2 n steps rather than a pass over the positions:
// tree[k] is the sum of the frequencies at positions k - lowbit(k) + 1 .. k
// (lowbit(k) = k & -k), positions above symbolCount counting 0; total is the
// sum of them all (at most 16,384).
struct SortzTreeModel {
  uint32_t symbolCount;
  uint32_t total;
  uint32_t top;  // the largest power of two <= symbolCount: the search's first step
  uint32_t freq[kSortzModelRoom];
  uint16_t tree[kSortzModelRoom];
  uint32_t symbol[kSortzModelRoom];
};

struct SortzState {
  int32_t status;              // 0 ok, 1 no memory, 2 damaged stream (checksum)

  // The lent work area (null and 0 when none).
  uint8_t* workBlock;
  uint32_t workBlockSize;

  // Stage A.
  uint32_t letterCounts[kSortzLetterModels][3];

  // Stage B.
  SortzModel bucketModel;
  // Buckets below kSortzFirstTreeBucket hold at most 95 values, where the
  // list of sums (updated eight at a time) costs less than a tree.
  SortzModel offsetList[kSortzFirstTreeBucket - 1];                 // bucket k at k - 1
  SortzTreeModel offsetTree[kSortzMaxBuckets - kSortzFirstTreeBucket];  // bucket k at k - first
  uint32_t bucketFirst[kSortzMaxBuckets];      // first value of bucket k

  // The stream being decoded.
  uint32_t expectedChecksum;
  const uint8_t* position;
  const uint8_t* end;

  // Inverse transforms.
  uint32_t counts[256];
  uint64_t mtf[32];   // the move-to-front table: 256 byte values, eight a word
};

}  // namespace tessalo
