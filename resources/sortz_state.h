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
// The first bucket whose offsets use a group model (32 values and more).
constexpr int kSortzFirstGroupBucket = 5;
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

// The same model for many symbols (the offset models of 32 values and
// more), with its sums kept in two levels so that a search and an update
// each take a fixed few steps over sixteen sums at a time rather than a pass
// over the positions. Positions go in groups of sixteen: group g holds
// positions 16g + 1 .. 16g + 16. inner[p - 1] is the sum of the frequencies
// at the positions above p inside p's group, outer[g] the sum of those in
// the groups above g, so cum[p] = outer[g] + inner[p - 1]; positions above
// symbolCount count 0. total is the sum of them all (at most 16,384).
// freq[0] holds kSortzFreqBarrier, above every frequency, where a search back
// over the positions stops.
constexpr int kSortzGroupSize = 16;
constexpr int kSortzGroups = 16;
constexpr uint16_t kSortzFreqBarrier = 0x7FFF;

struct SortzGroupModel {
  uint32_t symbolCount;
  uint32_t total;
  uint16_t outer[kSortzGroups];
  uint16_t inner[kSortzModelRoom];
  uint16_t freq[kSortzModelRoom];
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
  // Buckets below kSortzFirstGroupBucket hold at most 47 values, where the
  // list of sums (updated eight at a time) takes fewer instructions than two
  // levels.
  SortzModel offsetList[kSortzFirstGroupBucket - 1];                 // bucket k at k - 1
  SortzGroupModel offsetGroup[kSortzMaxBuckets - kSortzFirstGroupBucket];  // bucket k at k - first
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
