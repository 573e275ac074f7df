// The Sortz decoder against streams from the host encoder (round trips) and
// against hand-built streams whose output follows from the format alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "resources/sortz_coder.h"
#include "resources/sortz_models.h"
#include "resources/sortz_transform.h"
#include "resources_fixture.h"
#include "tools/lib/sortz/sortz_encoder.h"

using namespace tessalo;

namespace {

class SortzTest : public ResourcesTest {
 protected:
  // Decodes into a caller buffer of exactly M bytes framed by guard bytes.
  std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, uint32_t* result = nullptr) {
    const uint32_t m = stream.size() >= 14 ? Get32(stream, kAtLength) : 0;
    std::vector<uint8_t> buffer(m + 32, 0xEE);
    uint8_t* out = buffer.data() + 16;
    const uint32_t r = SortzDecodeSized(SortzSystemState(), stream.data(),
                                        static_cast<uint32_t>(stream.size()), &out);
    if (result) *result = r;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(buffer[i], 0xEE) << "written before the output";
      EXPECT_EQ(buffer[m + 16 + i], 0xEE) << "written after the output";
    }
    if (r == 0) return {};
    return {buffer.begin() + 16, buffer.begin() + 16 + r};
  }
  int32_t Status() { return SortzStatus(SortzSystemState()); }
};

std::vector<uint8_t> Header(uint32_t n, uint32_t checksum, uint8_t flagsHigh, uint32_t m,
                            uint32_t q, uint32_t d, uint8_t e) {
  std::vector<uint8_t> s(31, 0);
  Set32(s, kAtCapacity, n);
  Set32(s, kAtChecksum, checksum);
  s[kAtFlags] = flagsHigh;
  Set32(s, kAtLength, m);
  Set32(s, kAtEscapes, q);
  Set32(s, kAtPrimary, d);
  s[kAtAlphabet] = e;
  return s;  // both stream lengths 0
}

TEST(SortzChecksum, KnownValuesAndWordShortcut) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(SortzChecksum(abc, 3), 0x9C9D9EFFu);
  EXPECT_EQ(SortzChecksum(nullptr, 0), 0xFFFFFFFFu);
  // The word-at-a-time path must agree with the byte rule at every length
  // and alignment.
  const std::vector<uint8_t> bytes = RandomBytes(80, 7);
  for (size_t start = 0; start < 4; ++start) {
    for (size_t n = 0; n + start <= bytes.size(); ++n) {
      uint32_t h = 0xFFFFFFFFu;
      for (size_t i = 0; i < n; ++i) h = (h >> 8) ^ (((h ^ bytes[start + i]) & 0xFF) << 24);
      ASSERT_EQ(SortzChecksum(bytes.data() + start, static_cast<uint32_t>(n)), h) << n;
    }
  }
}

// Empty letter and escape streams decode as all-zero bits: the first letters
// of a fresh model land in the bottom slot (letter 2), every escape of a
// one-value alphabet is rank 2. Ranks 2, 2, 2 give 2, 1, 2 after MTF-1; the
// transform with D = 0 counts position 0 last, which yields 1, 2, 2.
TEST_F(SortzTest, HandBuiltStreamsFollowTheFormat) {
  struct Case {
    uint32_t m, d;
    uint8_t flags;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {1, 0, 0, {2}},
      {2, 0, 0, {1, 2}},
      {2, 1, 0, {2, 1}},
      {2, 0, 1, {1, 3}},  // last byte + the one before
      {3, 0, 0, {1, 2, 2}},
      {3, 1, 0, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> stream =
        Header(c.m, SortzChecksum(c.expected.data(), c.m), c.flags, c.m, c.m, c.d, 1);
    EXPECT_EQ(Decode(stream), c.expected) << c.m << " " << c.d;
    EXPECT_EQ(Status(), kSortzOk);
  }
}

TEST(SortzEncoder, TransformConventionOnABA) {
  // Suffixes with the end of block above every byte: "aba" < "a" < "ba".
  uint32_t primary = 99;
  const uint8_t aba[] = {'a', 'b', 'a'};
  EXPECT_EQ(SortzForwardBlockTransform(aba, 3, primary), Bytes("aba"));
  EXPECT_EQ(primary, 0u);
}

struct RoundTripCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  cases.push_back({"one byte", {0x41}});
  cases.push_back({"aba", Bytes("aba")});
  cases.push_back({"abab", Bytes("abab")});
  cases.push_back({"banana", Bytes("banana")});
  cases.push_back({"mississippi", Bytes("mississippi")});
  cases.push_back({"two equal", Bytes("zz")});
  cases.push_back({"run", std::vector<uint8_t>(5000, 'a')});
  cases.push_back({"zeros", std::vector<uint8_t>(kSortzMaxBlock, 0)});
  std::vector<uint8_t> periodic;
  for (int i = 0; i < 3000; ++i) periodic.push_back("abc"[i % 3]);
  cases.push_back({"periodic", periodic});
  std::vector<uint8_t> runs;
  for (int i = 0; i < 200; ++i) runs.insert(runs.end(), 1 + i % 17, static_cast<uint8_t>(i * 37));
  cases.push_back({"runs", runs});
  // Runs long enough for the counts of context 0 to pass 512 (and 8192) under
  // Z = 1 before a rank other than 0 comes, with rank 0 then resuming.
  std::vector<uint8_t> longRuns;
  for (int i = 0; i < 24; ++i) {
    longRuns.insert(longRuns.end(), 300 + (i * 2897) % 5000, static_cast<uint8_t>("abcab"[i % 5]));
    longRuns.push_back(static_cast<uint8_t>(i));
  }
  cases.push_back({"long runs", longRuns});
  std::vector<uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  cases.push_back({"all values", all});
  std::vector<uint8_t> down(all.rbegin(), all.rend());
  cases.push_back({"all values down", down});
  std::vector<uint8_t> sweeps;  // ranks up to 255: the largest escape alphabet
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 256; ++i) sweeps.push_back(static_cast<uint8_t>(k & 1 ? 255 - i : i));
  }
  cases.push_back({"sweeps", sweeps});
  cases.push_back({"two values", RandomBytes(4000, 1, 2)});
  cases.push_back({"three values", RandomBytes(4000, 2, 3)});
  cases.push_back({"four values", RandomBytes(4000, 3, 4)});
  cases.push_back({"random", RandomBytes(10000, 4)});
  cases.push_back({"random block", RandomBytes(kSortzMaxBlock, 5)});
  cases.push_back({"text block", TextBytes(kSortzMaxBlock, 6)});
  return cases;
}

TEST_F(SortzTest, RoundTrips) {
  for (const RoundTripCase& c : RoundTripCases()) {
    for (const bool lastByteSum : {false, true}) {
      SortzEncodeOptions options;
      options.lastByteSum = lastByteSum;
      const std::vector<uint8_t> stream = SortzEncode(c.bytes.data(), c.bytes.size(), options);
      ASSERT_FALSE(stream.empty()) << c.what;
      EXPECT_NE(stream[kAtAlphabet], 2) << c.what;
      EXPECT_EQ(Decode(stream), c.bytes) << c.what << (lastByteSum ? " +sum" : "");
      EXPECT_EQ(Status(), kSortzOk) << c.what;
    }
  }
}

TEST_F(SortzTest, DecoderAllocatesAndShrinksTheOutput) {
  const std::vector<uint8_t> bytes = TextBytes(5000, 9);
  SortzEncodeOptions options;
  options.capacity = 20000;  // N above M: the buffer is shrunk to M
  const std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size(), options);
  const int32_t before = InUse();
  uint8_t* out = nullptr;
  ASSERT_EQ(SortzDecode(SortzSystemState(), stream.data(), &out), bytes.size());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + bytes.size()), bytes);
  EXPECT_LT(InUse() - before, 20000);
  Free(out);
  EXPECT_EQ(InUse(), before);
}

TEST_F(SortzTest, DecodingTwiceGivesTheSameBytes) {
  const std::vector<uint8_t> a = TextBytes(30000, 10), b = RandomBytes(3000, 11);
  const std::vector<uint8_t> sa = SortzEncode(a.data(), a.size());
  const std::vector<uint8_t> sb = SortzEncode(b.data(), b.size());
  EXPECT_EQ(Decode(sa), a);
  EXPECT_EQ(Decode(sb), b);  // models restart between streams
  EXPECT_EQ(Decode(sa), a);
}

TEST_F(SortzTest, OnlyRanksZeroAndOneMeanNoEscapes) {
  const std::vector<uint8_t> bytes = RandomBytes(3000, 12, 2);
  std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size());
  ASSERT_EQ(Get32(stream, kAtEscapes), 0u);
  // Stage B decodes nothing, so its bytes do not matter.
  for (uint32_t i = 0; i < Get32(stream, kAtEscapeLength); ++i) stream[kAtEscapeStream + i] ^= 0x5A;
  EXPECT_EQ(Decode(stream), bytes);
}

TEST_F(SortzTest, OneValueAlphabetConsumesNoEscapeBits) {
  const std::vector<uint8_t> bytes = RandomBytes(3000, 13, 3);  // ranks up to 2
  std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size());
  ASSERT_EQ(stream[kAtAlphabet], 1);
  ASSERT_GT(Get32(stream, kAtEscapes), 0u);
  for (uint32_t i = 0; i < Get32(stream, kAtEscapeLength); ++i) stream[kAtEscapeStream + i] = 0xA7;
  EXPECT_EQ(Decode(stream), bytes);
}

TEST_F(SortzTest, LastByteFlag) {
  const std::vector<uint8_t> bytes = TextBytes(2000, 14);
  SortzEncodeOptions options;
  options.lastByteSum = true;
  std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size(), options);
  ASSERT_EQ(stream[kAtFlags] & 1, 1);
  EXPECT_EQ(Decode(stream), bytes);
  // Without the flag the last byte stays as the transform gives it.
  std::vector<uint8_t> plain = bytes;
  plain.back() = static_cast<uint8_t>(bytes.back() - bytes[bytes.size() - 2]);
  stream[kAtFlags] = 0;
  Set32(stream, kAtChecksum, SortzChecksum(plain.data(), static_cast<uint32_t>(plain.size())));
  EXPECT_EQ(Decode(stream), plain);
}

TEST_F(SortzTest, OneBitChecksumChangeFailsWithStatus2) {
  const std::vector<uint8_t> bytes = TextBytes(4000, 15);
  const std::vector<uint8_t> good = SortzEncode(bytes.data(), bytes.size());
  const int32_t before = InUse();
  for (int bit = 0; bit < 32; ++bit) {
    std::vector<uint8_t> stream = good;
    stream[kAtChecksum + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    uint32_t r = 1;
    Decode(stream, &r);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(Status(), kSortzBadData);
    uint8_t* out = nullptr;
    EXPECT_EQ(SortzDecode(SortzSystemState(), stream.data(), &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(InUse(), before) << "a buffer of a failed decode was kept";
  }
  Decode(good);
  EXPECT_EQ(Status(), kSortzOk);
}

TEST_F(SortzTest, ExactLentBlockTakesNoHeap) {
  const std::vector<uint8_t> bytes = TextBytes(10000, 16);
  const std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size());
  const uint32_t need = (static_cast<uint32_t>(bytes.size()) + 16) * 4;
  std::vector<uint32_t> block(need / 4 + 1);
  std::vector<uint8_t> out(bytes.size());

  ASSERT_TRUE(SortzSetWorkBlock(block.data(), need));  // no archive: nothing needed
  int32_t peak = HeapStatistics().peakInUse;
  uint8_t* p = out.data();
  EXPECT_EQ(SortzDecode(SortzSystemState(), stream.data(), &p), bytes.size());
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(HeapStatistics().peakInUse, peak) << "the lent block was not used";

  ASSERT_TRUE(SortzSetWorkBlock(block.data(), need - 1));
  EXPECT_EQ(SortzDecode(SortzSystemState(), stream.data(), &p), bytes.size());
  EXPECT_EQ(out, bytes);
  EXPECT_GE(HeapStatistics().peakInUse - peak, static_cast<int32_t>(need));
}

// The lent block is normally the render context's back buffer, and the first
// picture drawn after a load shows what the decode left there wherever
// nothing is drawn: its first M words stay the block transform's, each the
// byte of the transformed block at that position in the top 8 bits over the
// next position in the chase (the count of smaller bytes plus the earlier
// visits of the same byte, the primary position visited last).
TEST_F(SortzTest, LentBlockKeepsTheTransformWords) {
  const std::vector<uint8_t> bytes = TextBytes(5000, 17);
  const std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size());
  uint32_t primary = 0;
  const std::vector<uint8_t> last =
      SortzForwardBlockTransform(bytes.data(), bytes.size(), primary);
  const uint32_t m = static_cast<uint32_t>(bytes.size());
  std::vector<uint32_t> expected(m);
  uint32_t next[256] = {};
  for (uint8_t c : last) ++next[c];
  for (uint32_t c = 0, sum = 0; c < 256; ++c) {
    const uint32_t n = next[c];
    next[c] = sum;
    sum += n;
  }
  for (uint32_t visit = 0; visit < m; ++visit) {
    const uint32_t i = visit < primary ? visit : (visit + 1 < m ? visit + 1 : primary);
    expected[i] = uint32_t(last[i]) << 24 | next[last[i]]++;
  }

  std::vector<uint32_t> block(m + 16);
  ASSERT_TRUE(SortzSetWorkBlock(block.data(), (m + 16) * 4));
  std::vector<uint8_t> out(m);
  uint8_t* p = out.data();
  ASSERT_EQ(SortzDecode(SortzSystemState(), stream.data(), &p), m);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(std::vector<uint32_t>(block.begin(), block.begin() + m), expected);
}

TEST_F(SortzTest, WorkBlockNeededComesFromTheArchive) {
  EXPECT_EQ(SortzWorkBlockNeeded(), 0u);  // no archive
  std::vector<uint8_t> archive(16, 0);
  Set32(archive, 12, 307200);
  UseArchive(archive);
  EXPECT_EQ(SortzWorkBlockNeeded(), 307200u);
  std::vector<uint8_t> block(307200);
  EXPECT_EQ(SortzSetWorkBlock(block.data(), 307200), 1);
  EXPECT_EQ(env_.statusSortz, 0);
  EXPECT_EQ(SortzSetWorkBlock(block.data(), 307199), 0);
  EXPECT_EQ(env_.statusSortz, kSortzBlockSmall);
  // An image shorter than the word is not read from before its start.
  UseArchive({1, 2, 3});
  EXPECT_EQ(SortzWorkBlockNeeded(), 0u);
}

// Streams that break the format's limits are refused before the decoder
// reads or writes outside its buffers.
TEST_F(SortzTest, StreamsBreakingTheLimitsAreRefused) {
  const std::vector<uint8_t> bytes = TextBytes(300, 17);
  const std::vector<uint8_t> good = SortzEncode(bytes.data(), bytes.size());
  const uint32_t m = Get32(good, kAtLength);
  ASSERT_GT(Get32(good, kAtEscapes), 1u);
  using Edit = void (*)(std::vector<uint8_t>&, uint32_t);
  struct Case {
    const char* what;
    Edit edit;
  };
  const Case cases[] = {
      {"M = 0", [](std::vector<uint8_t>& s, uint32_t) { Set32(s, kAtLength, 0); }},
      {"M > N", [](std::vector<uint8_t>& s, uint32_t m) { Set32(s, kAtLength, m + 1); }},
      {"M = 2^24", [](std::vector<uint8_t>& s, uint32_t) {
         Set32(s, kAtCapacity, 1u << 24);
         Set32(s, kAtLength, 1u << 24);
       }},
      {"D = M", [](std::vector<uint8_t>& s, uint32_t m) { Set32(s, kAtPrimary, m); }},
      {"D huge", [](std::vector<uint8_t>& s, uint32_t) { Set32(s, kAtPrimary, 0xFFFFFFFF); }},
      {"E = 0", [](std::vector<uint8_t>& s, uint32_t) { s[kAtAlphabet] = 0; }},
      {"E = 255", [](std::vector<uint8_t>& s, uint32_t) { s[kAtAlphabet] = 255; }},
      {"Q > M", [](std::vector<uint8_t>& s, uint32_t m) { Set32(s, kAtEscapes, m + 1); }},
      {"more escape letters than Q",
       [](std::vector<uint8_t>& s, uint32_t) { Set32(s, kAtEscapes, Get32(s, kAtEscapes) - 1); }},
      {"L1 past the end", [](std::vector<uint8_t>& s, uint32_t) {
         Set32(s, kAtEscapeLength, static_cast<uint32_t>(s.size()));
       }},
      {"L1 huge", [](std::vector<uint8_t>& s, uint32_t) { Set32(s, kAtEscapeLength, 0xFFFFFFF0); }},
      {"L2 past the end", [](std::vector<uint8_t>& s, uint32_t) {
         const size_t at = LetterLengthAt(s);
         Set32(s, at, Get32(s, at) + 1);
       }},
      {"letters do not fit before the escapes", [](std::vector<uint8_t>& s, uint32_t m) {
         const size_t at = LetterLengthAt(s);
         const uint32_t extra = m + 40;
         Set32(s, at, Get32(s, at) + extra);
         s.insert(s.end(), extra, 0);
       }},
      {"escapes run past the work area", [](std::vector<uint8_t>& s, uint32_t m) {
         const uint32_t extra = 3 * m + 64;
         Set32(s, kAtEscapeLength, Get32(s, kAtEscapeLength) + extra);
         s.insert(s.begin() + LetterLengthAt(s) - extra, extra, 0);
       }},
      {"header cut", [](std::vector<uint8_t>& s, uint32_t) { s.resize(30); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = good;
    c.edit(stream, m);
    uint32_t r = 1;
    Decode(stream, &r);
    EXPECT_EQ(r, 0u) << c.what;
    EXPECT_EQ(Status(), kSortzBadData) << c.what;
    uint8_t* out = nullptr;
    EXPECT_EQ(SortzDecodeSized(SortzSystemState(), stream.data(),
                               static_cast<uint32_t>(stream.size()), &out), 0u) << c.what;
    EXPECT_EQ(InUse(), 0) << c.what;
  }
  // The flag needs two bytes.
  const uint8_t one[] = {0x7F};
  SortzEncodeOptions options;
  std::vector<uint8_t> single = SortzEncode(one, 1, options);
  single[kAtFlags] = 1;
  uint32_t r = 1;
  Decode(single, &r);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(Status(), kSortzBadData);
}

TEST_F(SortzTest, WorkAreaOrOutputUnavailableIsStatus1) {
  const std::vector<uint8_t> bytes = TextBytes(300, 18);
  std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size());
  Set32(stream, kAtCapacity, 0x7FFFFFF0);  // work area beyond any heap
  uint32_t r = 1;
  Decode(stream, &r);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(Status(), kSortzNoMemory);

  Set32(stream, kAtCapacity, 1 << 20);  // work area fits, an N-byte output does not
  ShrinkHeap((1 << 22) + 65536 + 4096);
  std::vector<uint32_t> block(((1 << 20) + 16) + 8);
  SortzSetWorkBlock(block.data(), static_cast<uint32_t>(block.size() * 4));
  ShrinkHeap(1 << 19);
  uint8_t* out = nullptr;
  EXPECT_EQ(SortzDecode(SortzSystemState(), stream.data(), &out), 0u);
  EXPECT_EQ(Status(), kSortzNoMemory);
  EXPECT_EQ(InUse(), 0);
  // With the caller's buffer the same stream decodes.
  EXPECT_EQ(Decode(stream), bytes);
}

// The frequency models' incremental cumulative counts against a direct
// reading of the update rules.
struct ReferenceModel {
  std::vector<uint32_t> symbol, freq;  // by position, index 0 unused
  uint32_t Total() const { return std::accumulate(freq.begin() + 1, freq.end(), 0u); }
  void Rescale() {
    for (size_t i = 1; i < freq.size(); ++i) freq[i] = (freq[i] + 1) / 2;
  }
  size_t RunStart(size_t j) const {
    size_t i = j;
    while (i > 1 && freq[i - 1] == freq[j]) --i;
    return i;
  }
  void Update(size_t j, bool bucket) {
    const uint32_t n = static_cast<uint32_t>(freq.size() - 1);
    if (Total() >= (bucket ? 256u : std::min(128 * n, 16384u))) Rescale();
    const size_t i = RunStart(j);
    std::swap(symbol[i], symbol[j]);
    if (!bucket) {
      freq[i] += 1;
      return;
    }
    size_t h = i;
    while (h > 1 && freq[h - 1] == freq[i] + 1) --h;
    std::swap(symbol[h], symbol[i]);
    if (h < i) {
      freq[h] += 1;
      freq[i] += 1;
    } else {
      freq[i] += 2;
    }
  }
};

// Runs both updates on a model of kind Model against the reference: its
// frequencies, symbols and sums after every step, and its search against a
// plain scan of cum. findWithLower, when given, also checks the lower bound
// cum[j] that the group model's search hands back.
template <class Model>
void CheckModelUpdates(uint32_t (*findWithLower)(const Model&, uint32_t, uint32_t, uint32_t&)) {
  std::mt19937 rng(19);
  auto model = std::make_unique<Model>();
  for (const bool bucket : {true, false}) {
    // 100 after 191: a smaller model over positions a larger one used, which
    // its search looks at. 128 and 129: the list search's first step by
    // powers of two at its widest, with one position past it or none. 176,
    // 177 and 192: group models of eleven full groups of sixteen, of eleven
    // and one position, and of twelve full groups.
    for (const uint32_t n : {1u, 2u, 3u, 7u, 64u, 191u, 100u, 128u, 129u, 176u, 177u, 192u}) {
      SortzModelReset(*model, n);
      ReferenceModel ref{{0}, {0}};
      for (uint32_t i = 1; i <= n; ++i) {
        ref.symbol.push_back(i - 1);
        ref.freq.push_back(1);
      }
      for (int step = 0; step < 20000; ++step) {
        // Skewed choice, so that runs of equal frequencies form and break.
        uint32_t j = 1 + (rng() % 4 == 0 ? rng() % n : std::min<uint32_t>(rng() % 3, n - 1));
        if (bucket) SortzModelUpdate2(*model, j);
        else SortzModelUpdate1(*model, j);
        ref.Update(j, bucket);
        uint32_t above = 0;
        for (uint32_t p = n; p >= 1; --p) {
          ASSERT_EQ(model->symbol[p], ref.symbol[p]) << n << " step " << step;
          ASSERT_EQ(model->freq[p], ref.freq[p]) << n << " step " << step;
          ASSERT_EQ(SortzModelCum(*model, p), above) << n << " step " << step;
          above += ref.freq[p];
        }
        ASSERT_EQ(SortzModelCum(*model, 0), above);
        ASSERT_EQ(SortzModelTotal(*model), above);
        // The search: the first position whose cum a point reaches.
        const uint32_t range = 1 + rng() % 0x10000;
        const uint32_t scaled = rng() % (above * range);
        uint32_t first = 1;
        while (SortzModelCum(*model, first) * range > scaled) ++first;
        ASSERT_EQ(SortzModelFindScaled(*model, scaled, range), first) << n << " step " << step;
        if (findWithLower) {
          uint32_t lower = 0;
          ASSERT_EQ(findWithLower(*model, scaled, range, lower), first);
          ASSERT_EQ(lower, SortzModelCum(*model, first)) << n << " step " << step;
        }
      }
    }
  }
}

TEST(SortzModels, UpdatesMatchTheRules) {
  CheckModelUpdates<SortzModel>(nullptr);
  CheckModelUpdates<SortzGroupModel>(SortzGroupFind);
}

// The lane count behind the group search, on this machine's path
// and on the generic one (which the ARM builds take), for every run length
// of true lanes from none to all sixteen.
TEST(SortzModels, LeadingLanesCountEveryRun) {
  for (uint32_t n = 0; n <= 16; ++n) {
    SortzSums low = {}, high = {};
    for (uint32_t k = 0; k < n; ++k) {
      if (k < 8) low[k] = -1;
      else high[k - 8] = -1;
    }
    EXPECT_EQ(SortzLeadingLanes(low, high), n);
    EXPECT_EQ(SortzLeadingLanesPortable(low, high), n);
  }
}

TEST(SortzModels, Buckets) {
  uint32_t first[kSortzMaxBuckets], size[kSortzMaxBuckets];
  EXPECT_EQ(SortzBuckets(1, first, size), 1u);
  EXPECT_EQ(size[0], 1u);
  ASSERT_EQ(SortzBuckets(254, first, size), 7u);
  EXPECT_EQ(first[6], 63u);
  EXPECT_EQ(size[6], 191u);
  ASSERT_EQ(SortzBuckets(4, first, size), 2u);
  EXPECT_EQ(first[1], 1u);
  EXPECT_EQ(size[1], 3u);
  // Two values: the second cannot form bucket 1 and joins bucket 0.
  EXPECT_EQ(SortzBuckets(2, first, size), 1u);
}

// MTF-1 on a plain list: ranks from letters 0 and 1 and, for each letter 2,
// the next escape byte; also the count of each value put out.
std::vector<uint8_t> ReferenceMtf(const std::vector<uint8_t>& letters,
                                  const std::vector<uint8_t>& escapes, std::vector<uint32_t>& counts) {
  std::vector<uint8_t> list(256);
  std::iota(list.begin(), list.end(), 0);
  counts.assign(256, 0);
  std::vector<uint8_t> out;
  size_t e = 0;
  bool previousNonZero = false;
  for (const uint8_t letter : letters) {
    const uint32_t r = letter == 2 ? escapes[e++] : letter;
    const uint8_t v = list[r];
    out.push_back(v);
    ++counts[v];
    if (r >= 2) {
      list.erase(list.begin() + r);
      list.insert(list.begin() + 1, v);
    } else if (r == 1 && previousNonZero) {
      std::swap(list[0], list[1]);
    }
    previousNonZero = r != 0;
  }
  return out;
}

// Every escaped rank 2..255 several times over, between runs of rank 0 of
// many lengths and ranks 1 after both kinds of rank (the exchange depends on
// the rank before).
TEST(SortzInverseTransforms, MtfMatchesTheListRule) {
  std::mt19937 rng(31);
  std::vector<uint8_t> letters, escapes;
  for (int round = 0; round < 8; ++round) {
    for (uint32_t r = 2; r < 256; ++r) {
      letters.insert(letters.end(), rng() % 4 == 0 ? rng() % 40 : rng() % 3, 0);
      if (rng() % 3 == 0) letters.push_back(1);
      letters.push_back(2);
      escapes.push_back(static_cast<uint8_t>(round % 2 ? 257 - r : r));
      if (rng() % 3 == 0) letters.push_back(1);
    }
  }
  escapes.push_back(200);
  auto state = std::make_unique<SortzState>();
  // The block ends in a run, in a rank 1 or in an escape; or is one letter.
  const std::vector<std::vector<uint8_t>> endings = {{0, 0, 0}, {1}, {2}};
  for (const std::vector<uint8_t>& ending : endings) {
    for (const bool alone : {false, true}) {
      std::vector<uint8_t> block = alone ? std::vector<uint8_t>{} : letters;
      block.insert(block.end(), ending.begin(), ending.end());
      std::vector<uint32_t> counts;
      const std::vector<uint8_t> expected = ReferenceMtf(block, escapes, counts);
      std::vector<uint8_t> bytes = block;
      SortzInverseMtf(*state, bytes.data(), static_cast<uint32_t>(bytes.size()), escapes.data());
      EXPECT_EQ(bytes, expected) << int(ending[0]) << " " << alone;
      EXPECT_EQ(std::vector<uint32_t>(state->counts, state->counts + 256), counts);
    }
  }
}

// Every length up to 40 with every primary index, bytes from a small
// alphabet (many equal bytes) and from all 256 values, against the chase
// as defined: words of the byte and its count of earlier visits.
TEST(SortzInverseTransforms, BlockTransformMatchesTheDefinition) {
  auto state = std::make_unique<SortzState>();
  for (const int alphabet : {3, 256}) {
    for (uint32_t m = 1; m <= 40; ++m) {
      const std::vector<uint8_t> block = RandomBytes(m, m * 7 + alphabet, alphabet);
      for (uint32_t d = 0; d < m; ++d) {
        std::vector<uint32_t> seen(256, 0), rank(m), start(256, 0);
        for (uint32_t i = 0; i < m; ++i) {
          if (i != d) rank[i] = seen[block[i]]++;
        }
        rank[d] = seen[block[d]]++;
        for (uint32_t c = 1; c < 256; ++c) start[c] = start[c - 1] + seen[c - 1];
        std::vector<uint8_t> expected(m);
        for (uint32_t pos = m, p = d; pos-- > 0;) {
          expected[pos] = block[p];
          p = start[block[p]] + rank[p];
        }
        std::copy(seen.begin(), seen.end(), state->counts);
        std::vector<uint8_t> bytes = block;
        std::vector<uint32_t> words(m);
        SortzInverseBlockTransform(*state, bytes.data(), m, d, words.data());
        ASSERT_EQ(bytes, expected) << "length " << m << " primary " << d;
      }
    }
  }
}

}  // namespace

// ---- The decoder's arithmetic against a one-bit-at-a-time reading -------

namespace {

// Straight from the definition: one bit per shift, taken least significant
// first from each byte, zeros past the end.
struct ReferenceArith {
  const std::vector<uint8_t>& bytes;
  size_t bit = 0;
  uint32_t low = 0, high = 0xFFFF, value = 0;

  explicit ReferenceArith(const std::vector<uint8_t>& b) : bytes(b) {
    for (int i = 0; i < 16; ++i) value = 2 * value + Next();
  }
  uint32_t Next() {
    const size_t at = bit++;
    return at / 8 < bytes.size() ? (bytes[at / 8] >> (at % 8)) & 1u : 0u;
  }
  uint32_t Target(uint32_t total) const {
    return ((value - low + 1) * total - 1) / (high - low + 1);
  }
  void Consume(uint32_t lower, uint32_t upper, uint32_t total) {
    const uint32_t range = high - low + 1;
    high = low + (range * upper) / total - 1;
    low = low + (range * lower) / total;
    for (;;) {
      if (high < 0x8000) {
      } else if (low >= 0x8000) {
        low -= 0x8000, high -= 0x8000, value -= 0x8000;
      } else if (low >= 0x4000 && high < 0xC000) {
        low -= 0x4000, high -= 0x4000, value -= 0x4000;
      } else {
        break;
      }
      low = 2 * low;
      high = 2 * high + 1;
      value = 2 * value + Next();
    }
  }
};

}  // namespace

TEST(SortzArith, MatchesTheBitByBitDefinition) {
  std::mt19937 rng(23);
  for (int stream = 0; stream < 200; ++stream) {
    const std::vector<uint8_t> bytes = RandomBytes(rng() % 300, rng(), stream % 3 ? 256 : 2);
    ReferenceArith ref(bytes);
    SortzArithDecoder d;
    SortzArithStart(d, bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (int step = 0; step < 3000; ++step) {
      ASSERT_EQ(SortzArithValue(d), ref.value);
      // Totals on both sides of the reciprocal table's limit, and symbol
      // intervals of every width, from one unit to nearly all of it.
      const uint32_t total = step % 5 == 0 ? 3 + rng() % 16382 : 1 + rng() % 600;
      const uint32_t target = ref.Target(total);
      ASSERT_LT(target, total);
      const SortzArithPoint point = SortzArithLocate(d, total);
      ASSERT_EQ(point.scaled / point.range, target);
      const uint32_t lower = rng() % 3 == 0 ? 0 : target - rng() % (target + 1);
      const uint32_t upper = rng() % 3 == 0 ? total : target + 1 + rng() % (total - target);
      ASSERT_TRUE(SortzArithReaches(point, lower));
      ASSERT_FALSE(SortzArithReaches(point, upper));
      ref.Consume(lower, upper, total);
      SortzArithConsume(d, lower, upper, total);
      ASSERT_EQ(d.low, ref.low) << stream << " " << step;
      ASSERT_EQ(SortzArithHigh(d), ref.high) << stream << " " << step;
      ASSERT_EQ(SortzArithValue(d), ref.value) << stream << " " << step;
    }
  }
}

TEST(SortzArith, ReciprocalDivisionIsExact) {
  std::mt19937 rng(24);
  for (uint32_t d = 1; d <= kSortzReciprocalLimit; ++d) {
    // Around every multiple near the ends of the range, and at random.
    for (const uint32_t base : {0u, (1u << 25) / d * d, (1u << 16) * d}) {
      for (uint32_t n = base > 2 * d ? base - 2 * d : 0; n <= base + 2 * d && n <= (1u << 25); ++n) {
        ASSERT_EQ(SortzDivide(n, d), n / d) << n << " / " << d;
      }
    }
    for (int i = 0; i < 2000; ++i) {
      const uint32_t n = rng() % ((1u << 25) + 1);
      ASSERT_EQ(SortzDivide(n, d), n / d) << n << " / " << d;
    }
  }
}
