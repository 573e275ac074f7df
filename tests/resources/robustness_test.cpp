// Bad input never escapes: valid streams and archives mutated thousands of
// times (flipped bytes, truncations, huge length fields) end in documented
// status codes, never in a crash, a leak or an access outside the buffers
// (run under the sanitizer build to see the last).
#include <gtest/gtest.h>

#include <algorithm>

#include "resources/pak_archive.h"
#include "resources_fixture.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sortz/sortz_encoder.h"

using namespace tessalo;

namespace {

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : rng_() % n; }

  // One of: flipped bytes, a truncation, a huge or random 32-bit field.
  std::vector<uint8_t> Mutate(const std::vector<uint8_t>& v, const std::vector<size_t>& fields) {
    std::vector<uint8_t> m = v;
    switch (Below(4)) {
      case 0:
        for (uint32_t k = 1 + Below(4); k > 0 && !m.empty(); --k) {
          m[Below(static_cast<uint32_t>(m.size()))] ^= static_cast<uint8_t>(1 + Below(255));
        }
        break;
      case 1:
        m.resize(Below(static_cast<uint32_t>(m.size())));
        break;
      case 2: {
        // A known length field, or any four bytes.
        const size_t at = !fields.empty() && Below(2) ? fields[Below(uint32_t(fields.size()))]
                                                      : Below(uint32_t(m.size()));
        if (at + 4 > m.size()) break;
        static const uint32_t kValues[] = {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x01000000,
                                           0x00FFFFFF, 0, 1};
        const uint32_t value =
            Below(3) ? kValues[Below(7)] : Get32(m, at) + Below(64) - 32;
        Set32(m, at, value);
        break;
      }
      default:
        m[Below(static_cast<uint32_t>(m.size()))] = static_cast<uint8_t>(rng_());
        break;
    }
    return m;
  }

 private:
  std::mt19937 rng_;
};

class RobustnessTest : public ResourcesTest {};

TEST_F(RobustnessTest, MutatedStreams) {
  std::vector<uint8_t> sweeps;
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 256; ++i) sweeps.push_back(static_cast<uint8_t>(k & 1 ? 255 - i : i));
  }
  std::vector<std::vector<uint8_t>> streams;
  for (const std::vector<uint8_t>& input :
       {TextBytes(3000, 1), RandomBytes(600, 2), std::vector<uint8_t>(900, 'q'), sweeps,
        RandomBytes(1000, 3, 3)}) {
    streams.push_back(SortzEncode(input.data(), input.size()));
  }
  std::vector<uint32_t> lent(4096);
  Mutator mutator(20);
  int decoded = 0;
  for (int iteration = 0; iteration < 6000; ++iteration) {
    const std::vector<uint8_t>& good = streams[iteration % streams.size()];
    std::vector<size_t> fields = {0, 4, 10, 14, 18, 23, LetterLengthAt(good)};
    const std::vector<uint8_t> stream = mutator.Mutate(good, fields);
    if (iteration % 3 == 0) {
      SortzSetWorkBlock(lent.data(), static_cast<uint32_t>(lent.size() * 4));
    } else {
      SortzClearWorkBlock();
    }
    // The caller's buffer must hold M bytes; otherwise let the decoder allocate.
    const uint32_t m = stream.size() >= 14 ? Get32(stream, kAtLength) : 0;
    std::vector<uint8_t> buffer;
    uint8_t* out = nullptr;
    if (iteration % 2 == 0 && m <= (1u << 20)) {
      buffer.resize(m);
      out = buffer.data();
    }
    const uint32_t r = SortzDecodeSized(SortzSystemState(), stream.data(),
                                        static_cast<uint32_t>(stream.size()), &out);
    const int32_t status = SortzStatus(SortzSystemState());
    if (r == 0) {
      ASSERT_TRUE(status == kSortzNoMemory || status == kSortzBadData) << iteration;
    } else {
      ASSERT_EQ(status, kSortzOk);
      ASSERT_EQ(r, m);
      ++decoded;
      if (buffer.empty()) Free(out);
    }
    ASSERT_EQ(InUse(), 0) << iteration;
  }
  EXPECT_LT(decoded, 6000);
}

bool ManifestIntact(const std::vector<uint8_t>& m, const std::vector<uint8_t>& good) {
  const size_t at = Get32(good, 8);
  const size_t end = good.size() - 4;  // the manifest body ends before the work-block word
  if (m.size() < end) return false;
  return std::equal(m.begin() + 8, m.begin() + 12, good.begin() + 8) &&
         std::equal(m.begin() + long(at), m.begin() + long(end), good.begin() + long(at));
}

TEST_F(RobustnessTest, MutatedArchives) {
  std::vector<uint8_t> mixed = TextBytes(1500, 5);
  const std::vector<uint8_t> noise = RandomBytes(700, 6);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const std::vector<PakInput> inputs = {
      {"Tga24", "Bird.tga", RandomBytes(300, 7)},
      {"", "empty", {}},
      {"Data", "text.txt", TextBytes(12000, 8)},
      {"Data/Deep", "mixed.bin", mixed},
      {"", "last.bin", TextBytes(500, 9)},
  };
  const PakBuildResult built = PakBuild(inputs, PakMode::kAuto, 1000);
  ASSERT_TRUE(built.error.empty());
  const std::vector<uint8_t>& good = built.archive;
  // The length fields of the image: counts, entry sizes, chunk lengths.
  std::vector<size_t> fields = {0, 4, good.size() - 4};
  {
    size_t at = 12;
    for (uint32_t d = 0; d < Get32(good, 4); ++d) at += 1 + good[at];
    for (size_t e = 0; e < inputs.size(); ++e) {
      fields.push_back(at + 4);
      const uint32_t size = Get32(good, at + 4);
      at += 9 + good[at];
      while (size != 0) {
        fields.push_back(at + 1);
        const uint8_t tag = good[at];
        if (tag == 0x5A || tag == 0xAA) fields.push_back(at + 5 + 10);  // decoded length
        at += 5 + Get32(good, at + 1);
        if (tag == 0x5A || tag == 0x55) break;
      }
    }
  }
  std::vector<uint32_t> lent(1016);
  SortzSetWorkBlock(lent.data(), 1016 * 4);
  Mutator mutator(21);
  std::vector<uint8_t> current;
  int opened = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    current = mutator.Mutate(good, fields);
    UseArchive(current);
    for (const PakInput& in : inputs) {
      const std::string name = in.directory.empty() ? in.name : in.directory + "/" + in.name;
      PakFile* f = PakOpen(name.c_str(), "rb");
      const uint8_t files = env_.statusFiles, sortz = env_.statusSortz;
      if (f == nullptr) {
        ASSERT_TRUE(files == kPakNoMemory || files == kPakDecodeFailed || files == kPakDamaged ||
                    files == kPakNotFound || files == kPakNoArchive || files == kPakBadCrc)
            << iteration << " " << int(files);
        ASSERT_TRUE(files == kPakDecodeFailed ? (sortz == kSortzNoMemory || sortz == kSortzBadData)
                                              : sortz == 0)
            << iteration << " " << int(files) << " " << int(sortz);
      } else {
        ASSERT_EQ(files, kPakOk);
        ++opened;
        std::vector<uint8_t> bytes(f->size);
        ASSERT_EQ(PakRead(bytes.data(), 1, static_cast<int32_t>(f->size), f),
                  static_cast<int32_t>(f->size));
        // The manifest lets no file open with other bytes than it was built from.
        // While the manifest and the header word that leads to it are
        // intact, no file opens with other bytes than it was built from.
        if (ManifestIntact(current, good)) {
          ASSERT_EQ(bytes, in.bytes) << iteration << " " << name;
        }
        ASSERT_EQ(PakSeek(f, 0, 2), 0);
        ASSERT_EQ(PakClose(f), 0);
      }
      ASSERT_EQ(InUse(), 0) << iteration;
    }
    for (const PakFile& f : PakSystem().files) ASSERT_EQ(f.open, 0);
  }
  EXPECT_GT(opened, 0);
}

}  // namespace
