// The archive reader: name lookup, the four handles, reading and seeking,
// and damaged images refused with their status codes.
#include <gtest/gtest.h>

#include <cstring>

#include "resources/pak_archive.h"
#include "resources/pak_manifest.h"
#include "runtime/bytes.h"
#include "resources/resources_start.h"
#include "resources_fixture.h"
#include "runtime/standard.h"
#include "tools/lib/pak/pak_writer.h"

using namespace tessalo;

namespace {

std::vector<PakInput> SampleInputs() {
  std::vector<uint8_t> mixed = TextBytes(1000, 3);
  const std::vector<uint8_t> noise = RandomBytes(1000, 4);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  return {
      {"Tga24", "Bird.tga", RandomBytes(500, 1)},       // 0: stored, read in place
      {"", "Bird.tga", RandomBytes(300, 2)},            // 1: same name in the root
      {"", "empty", {}},                                // 2
      {"Data", "text.txt", TextBytes(200000, 5)},       // 3: 200 compressed chunks
      {"Data/Deep", "mixed.bin", mixed},                // 4: compressed, then stored
  };
}

// Offset of entry k's first byte inside a well-formed archive.
size_t EntryOffset(const std::vector<uint8_t>& a, uint32_t k) {
  size_t at = 12;
  for (uint32_t d = 0; d < Get32(a, 4); ++d) at += 1 + a[at];
  for (uint32_t e = 0; e < k; ++e) {
    const uint32_t size = Get32(a, at + 4);
    at += 9 + a[at];
    if (size == 0) continue;
    for (;;) {
      const uint8_t tag = a[at];
      at += 5 + Get32(a, at + 1);
      if (tag == 0x5A || tag == 0x55) break;
    }
  }
  return at;
}
size_t FirstChunkOffset(const std::vector<uint8_t>& a, uint32_t k) {
  const size_t at = EntryOffset(a, k);
  return at + 9 + a[at];
}

class PakTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    inputs_ = SampleInputs();
    // Blocks of 1000 bytes, so that files have many chunks of both kinds.
    const PakBuildResult built = PakBuild(inputs_, PakMode::kAuto, 1000);
    ASSERT_TRUE(built.error.empty());
    good_ = built.archive;
    UseArchive(good_);
  }
  std::vector<uint8_t> ReadAll(PakFile* f) {
    std::vector<uint8_t> v(f->size);
    EXPECT_EQ(PakRead(v.data(), 1, static_cast<int32_t>(v.size()), f),
              static_cast<int32_t>(v.size()));
    return v;
  }
  std::vector<PakInput> inputs_;
  std::vector<uint8_t> good_;
};

TEST_F(PakTest, ArchiveLayoutAsBuilt) {
  const PakListing listing = PakList(good_);
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  ASSERT_EQ(listing.entries.size(), 5u);
  EXPECT_EQ(listing.entries[0].chunks.size(), 1u);
  EXPECT_EQ(listing.entries[0].chunks[0].tag, 0x55);
  EXPECT_EQ(listing.entries[3].chunks.size(), 200u);
  EXPECT_EQ(listing.entries[3].chunks[0].tag, 0xAA);
  EXPECT_EQ(listing.entries[3].chunks[199].tag, 0x5A);
  ASSERT_EQ(listing.entries[4].chunks.size(), 2u);
  EXPECT_EQ(listing.entries[4].chunks[0].tag, 0xAA);
  EXPECT_EQ(listing.entries[4].chunks[1].tag, 0x55);
  EXPECT_EQ(listing.workBlock, (1000u + 16) * 4);
}

TEST_F(PakTest, NamesAndParameters) {
  struct Case {
    const char* name;
    const char* mode;
    int32_t status;
    int entry;  // expected content, -1 = none
  };
  const Case cases[] = {
      {"Tga24/Bird.tga", "rb", kPakOk, 0},
      {"tga24\\bird.tga", "rb", kPakOk, 0},
      {"TGA24/BIRD.TGA", "rb+", kPakOk, 0},
      {"Bird.tga", "rb", kPakOk, 1},
      {"/Bird.tga", "rb", kPakOk, 1},  // a leading separator alone means the root
      {"\\bird.TGA", "rb", kPakOk, 1},
      {"data/deep\\MIXED.bin", "rb", kPakOk, 4},
      {"Data/text.txt", "rb", kPakOk, 3},
      {"Tga24/", "rb", kPakBadParameter, -1},
      {"", "rb", kPakBadParameter, -1},
      {"Bird.tga", "r", kPakBadParameter, -1},
      {"Bird.tga", "wb", kPakBadParameter, -1},
      {nullptr, "rb", kPakBadParameter, -1},
      {"Bird.tga", nullptr, kPakBadParameter, -1},
      {"Tga2/Bird.tga", "rb", kPakNotFound, -1},
      {"Tga24/Bird.tg", "rb", kPakNotFound, -1},
      {"Data/Bird.tga", "rb", kPakNotFound, -1},
      {"Deep/mixed.bin", "rb", kPakNotFound, -1},
      {"text.txt", "rb", kPakNotFound, -1},
  };
  for (const Case& c : cases) {
    env_.statusFiles = 99;
    PakFile* f = PakOpen(c.name, c.mode);
    const char* label = c.name ? c.name : "(null)";
    EXPECT_EQ(env_.statusFiles, c.status) << label;
    EXPECT_EQ(env_.statusSortz, 0) << label;
    if (c.entry < 0) {
      EXPECT_EQ(f, nullptr) << label;
      continue;
    }
    ASSERT_NE(f, nullptr) << label;
    EXPECT_EQ(ReadAll(f), inputs_[c.entry].bytes) << label;
    EXPECT_EQ(PakClose(f), 0);
  }
  EXPECT_EQ(InUse(), 0) << "assembled files were not released";
}

TEST_F(PakTest, OneStoredChunkIsReadInPlace) {
  PakFile* f = PakOpen("Tga24/Bird.tga", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->owned, 0);
  EXPECT_EQ(f->data, archive_.data() + FirstChunkOffset(archive_, 0) + 5);
  EXPECT_EQ(f->size, 500u);
  EXPECT_EQ(InUse(), 0);
  PakFile* g = PakOpen("Data/Deep/mixed.bin", "rb");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->owned, 1);
  EXPECT_EQ(PakClose(g), 0);
  EXPECT_EQ(PakClose(f), 0);
}

TEST_F(PakTest, FourHandles) {
  PakFile* open[4];
  for (PakFile*& f : open) ASSERT_NE(f = PakOpen("Data/text.txt", "rb"), nullptr);
  EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakTooManyOpen);
  EXPECT_EQ(PakOpen("", "rb"), nullptr);  // the handle check comes first
  EXPECT_EQ(env_.statusFiles, kPakTooManyOpen);
  EXPECT_EQ(PakClose(open[2]), 0);
  PakFile* again = PakOpen("Bird.tga", "rb");
  EXPECT_EQ(again, open[2]);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  for (PakFile* f : {open[0], open[1], again, open[3]}) EXPECT_EQ(PakClose(f), 0);
  EXPECT_EQ(InUse(), 0);
}

TEST_F(PakTest, EmptyFile) {
  PakFile* f = PakOpen("empty", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->data, nullptr);
  EXPECT_EQ(f->size, 0u);
  uint8_t b = 0x33;
  EXPECT_EQ(PakRead(&b, 0, 7, f), 7);
  EXPECT_EQ(PakRead(&b, 1, 1, f), 0);
  EXPECT_EQ(b, 0x33);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  EXPECT_EQ(PakClose(f), 0);
}

TEST_F(PakTest, SeekTellAndReads) {
  PakFile* f = PakOpen("Data/text.txt", "rb");
  ASSERT_NE(f, nullptr);
  const std::vector<uint8_t>& bytes = inputs_[3].bytes;
  const int32_t size = static_cast<int32_t>(bytes.size());
  EXPECT_EQ(PakSeek(f, 0, 2), 0);
  EXPECT_EQ(PakTell(f), size);
  EXPECT_EQ(PakSeek(f, 1, 2), 0);  // counts back from the end
  EXPECT_EQ(PakTell(f), size - 1);
  uint8_t two[2] = {0, 0};
  // Past the end: nothing read, position and status unchanged.
  EXPECT_EQ(PakRead(two, 2, 1, f), 0);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(PakTell(f), size - 1);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  EXPECT_EQ(PakRead(two, 1, 1, f), 1);
  EXPECT_EQ(two[0], bytes.back());

  EXPECT_EQ(PakSeek(f, 100, 0), 0);
  EXPECT_EQ(PakSeek(f, -40, 1), 0);
  EXPECT_EQ(PakTell(f), 60);
  uint32_t words[2];
  EXPECT_EQ(PakRead(words, 4, 2, f), 2);
  EXPECT_EQ(std::memcmp(words, bytes.data() + 60, 8), 0);
  EXPECT_EQ(PakTell(f), 68);
  // Targets outside 0..size fail without moving or a status.
  EXPECT_EQ(PakSeek(f, -1, 0), 1);
  EXPECT_EQ(PakSeek(f, size + 1, 0), 1);
  EXPECT_EQ(PakSeek(f, -1, 2), 1);
  EXPECT_EQ(PakSeek(f, -69, 1), 1);
  EXPECT_EQ(PakTell(f), 68);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  EXPECT_EQ(PakSeek(f, 0, 3), 1);
  EXPECT_EQ(env_.statusFiles, kPakBadParameter);
  // A size product that does not fit 32 bits is still just too long.
  EXPECT_EQ(PakRead(words, 0x10000, 0x10001, f), 0);
  EXPECT_EQ(PakTell(f), 68);
  EXPECT_EQ(PakRead(words, -4, 1, f), 0);
  EXPECT_EQ(PakTell(f), 68);
  EXPECT_EQ(PakClose(f), 0);
}

TEST_F(PakTest, BadHandles) {
  PakFile* f = PakOpen("Bird.tga", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PakClose(f), 0);
  EXPECT_EQ(env_.statusFiles, kPakOk);
  EXPECT_EQ(PakClose(f), -1);
  EXPECT_EQ(env_.statusFiles, kPakBadHandle);
  uint8_t b;
  PakFile stranger = {};
  stranger.open = 1;
  for (PakFile* h : {f, static_cast<PakFile*>(nullptr), &stranger}) {
    env_.statusFiles = 0;
    EXPECT_EQ(PakRead(&b, 1, 1, h), 0);
    EXPECT_EQ(env_.statusFiles, kPakBadHandle);
    env_.statusFiles = 0;
    EXPECT_EQ(PakSeek(h, 0, 0), 1);
    EXPECT_EQ(env_.statusFiles, kPakBadHandle);
    env_.statusFiles = 0;
    EXPECT_EQ(PakTell(h), -1);
    EXPECT_EQ(env_.statusFiles, kPakBadHandle);
    env_.statusFiles = 0;
    EXPECT_EQ(PakClose(h), -1);
    EXPECT_EQ(env_.statusFiles, kPakBadHandle);
  }
}

TEST_F(PakTest, NoArchiveOrTooShort) {
  PakSetup(PakSystem(), &SortzSystemState(), nullptr, 0);
  EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakNoArchive);
  PakSetup(PakSystem(), &SortzSystemState(), good_.data(), 0);
  EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakNoArchive);
  // Header and trailing word need 16 bytes.
  std::vector<uint8_t> tiny(15, 0);
  UseArchive(tiny);
  EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakDamaged);
  tiny.push_back(0);
  UseArchive(tiny);
  EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakNotFound);
}

TEST_F(PakTest, WrongCheckByteStopsEveryWalkPastIt) {
  std::vector<uint8_t> bad = good_;
  bad[EntryOffset(bad, 2) + 1] ^= 1;
  UseArchive(bad);
  PakFile* f = PakOpen("Bird.tga", "rb");  // entry 1: walked before entry 2
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PakClose(f), 0);
  for (const char* name : {"empty", "Data/text.txt", "Data/Deep/mixed.bin", "missing"}) {
    EXPECT_EQ(PakOpen(name, "rb"), nullptr) << name;
    EXPECT_EQ(env_.statusFiles, kPakDamaged) << name;
  }
}

TEST_F(PakTest, DamagedImagesAreRefused) {
  struct Case {
    const char* what;
    const char* open;
    int32_t status;
    void (*edit)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"unknown tag walked past", "Data/text.txt", kPakDamaged,
       [](std::vector<uint8_t>& a) { a[FirstChunkOffset(a, 0)] = 0x56; }},
      {"chunk past the end walked past", "Data/text.txt", kPakDamaged,
       [](std::vector<uint8_t>& a) { Set32(a, FirstChunkOffset(a, 1) + 1, 0xFFFFFFF0); }},
      {"unknown tag in the file", "Data/text.txt", kPakDamaged,
       [](std::vector<uint8_t>& a) { a[FirstChunkOffset(a, 3)] = 0x00; }},
      {"chunk past the end in the file", "Data/Deep/mixed.bin", kPakDamaged,
       [](std::vector<uint8_t>& a) {
         const size_t c = FirstChunkOffset(a, 4);
         Set32(a, c + 1, static_cast<uint32_t>(a.size()));
       }},
      {"chunks yield more than the size", "Data/text.txt", kPakDamaged,
       [](std::vector<uint8_t>& a) {
         const size_t e = EntryOffset(a, 3);
         Set32(a, e + 4, Get32(a, e + 4) - 1);
       }},
      {"chunks yield less than the size", "Data/text.txt", kPakDamaged,
       [](std::vector<uint8_t>& a) {
         const size_t e = EntryOffset(a, 3);
         Set32(a, e + 4, Get32(a, e + 4) + 1);
       }},
      {"stored chunk shorter than the size", "Tga24/Bird.tga", kPakDamaged,
       [](std::vector<uint8_t>& a) {
         const size_t e = EntryOffset(a, 0);
         Set32(a, e + 4, 501);
       }},
      {"entry name past the end", "missing", kPakDamaged,
       [](std::vector<uint8_t>& a) { Set32(a, 0, 1000); }},
      {"directory names past the end", "Bird.tga", kPakDamaged,
       [](std::vector<uint8_t>& a) { Set32(a, 4, 100000); }},
      {"checksum of a compressed chunk", "Data/text.txt", kPakDecodeFailed,
       [](std::vector<uint8_t>& a) { a[FirstChunkOffset(a, 3) + 5 + 4] ^= 0x10; }},
      {"stream longer than its chunk", "Data/text.txt", kPakDecodeFailed,
       [](std::vector<uint8_t>& a) {
         const size_t body = FirstChunkOffset(a, 3) + 5;
         Set32(a, body + 23, Get32(a, body + 23) + 100000);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good_;
    c.edit(bad);
    UseArchive(bad);
    EXPECT_EQ(PakOpen(c.open, "rb"), nullptr) << c.what;
    EXPECT_EQ(env_.statusFiles, c.status) << c.what;
    EXPECT_EQ(env_.statusSortz, c.status == kPakDecodeFailed ? kSortzBadData : 0) << c.what;
    EXPECT_EQ(InUse(), 0) << c.what;
    for (const PakFile& f : PakSystem().files) EXPECT_EQ(f.open, 0) << c.what;
  }
}

TEST_F(PakTest, SuccessfulOpenClearsAnEarlierFailure) {
  std::vector<uint8_t> bad = good_;
  bad[FirstChunkOffset(bad, 3) + 5 + 4] ^= 0x01;
  UseArchive(bad);
  EXPECT_EQ(PakOpen("Data/text.txt", "rb"), nullptr);
  EXPECT_EQ(StatusWord(env_), uint32_t(kPakDecodeFailed) << 16 | uint32_t(kSortzBadData) << 24);
  PakFile* f = PakOpen("Bird.tga", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(StatusWord(env_), 0u);
  EXPECT_EQ(PakClose(f), 0);
}

TEST_F(PakTest, AssemblyBufferUnavailable) {
  ShrinkHeap(100000);
  EXPECT_EQ(PakOpen("Data/text.txt", "rb"), nullptr);
  EXPECT_EQ(env_.statusFiles, kPakNoMemory);
  // A stored in-place file needs no heap at all.
  PakFile* f = PakOpen("Tga24/Bird.tga", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PakClose(f), 0);
}

TEST_F(PakTest, CompressedChunksDecodeInTheLentBlock) {
  std::vector<uint32_t> block(1016);
  ASSERT_EQ(SortzSetWorkBlock(block.data(), 1016 * 4), 1);
  PakFile* f = PakOpen("Data/text.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), inputs_[3].bytes);
  // Only the file's own buffer came from the heap.
  EXPECT_LT(HeapStatistics().peakInUse, 200000 + 64);
  EXPECT_EQ(PakClose(f), 0);
}

}  // namespace

namespace {

// Start-up brings the archive and the decoder to life: no lent work area
// left over, the archive set up from the pointer and length it is given.
TEST_F(PakTest, ResourcesStartSetsUpTheArchive) {
  std::vector<uint32_t> stale(1016);
  SortzSetWorkBlock(stale.data(), 1016 * 4);
  ResourcesStart(good_.data(), static_cast<int32_t>(good_.size()));
  EXPECT_EQ(SortzSystemState().workBlock, nullptr);
  EXPECT_EQ(SortzSystemState().workBlockSize, 0u);
  EXPECT_EQ(PakSystem().data, good_.data());
  EXPECT_EQ(PakSystem().length, good_.size());
  EXPECT_EQ(PakSystem().sortz, &SortzSystemState());
  EXPECT_EQ(SortzWorkBlockNeeded(), (1000u + 16) * 4);
  PakFile* f = PakOpen("Data/text.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), inputs_[3].bytes);
  EXPECT_EQ(PakClose(f), 0);
  // No archive (a null image, or a length that is not positive): every open
  // reports status 1.
  for (int32_t length : {0, -5}) {
    ResourcesStart(length == 0 ? nullptr : good_.data(), length);
    EXPECT_EQ(PakOpen("Bird.tga", "rb"), nullptr);
    EXPECT_EQ(env_.statusFiles, kPakNoArchive);
    EXPECT_EQ(SortzWorkBlockNeeded(), 0u);
  }
}

}  // namespace

// ---- The manifest: every file's CRC-32, checked after the file is assembled ----

namespace {

// Opens name and reads it whole: the bytes, or the status of the refusal.
struct Opened {
  int32_t files;
  int32_t sortz;
  std::vector<uint8_t> bytes;
};
Opened OpenWhole(const ArmletEnv& env, const char* name) {
  Opened r{0, 0, {}};
  PakFile* f = PakOpen(name, "rb");
  r.files = env.statusFiles;
  r.sortz = env.statusSortz;
  if (f != nullptr) {
    r.bytes.resize(f->size);
    PakRead(r.bytes.data(), 1, static_cast<int32_t>(f->size), f);
    PakClose(f);
  }
  return r;
}

}  // namespace

TEST_F(PakTest, ManifestRefusesBytesThatChanged) {
  // Entry 0 is stored: a flipped byte of it is read as it is without the
  // manifest, and refused with it.
  for (const bool manifest : {true, false}) {
    const PakBuildResult built = PakBuild(inputs_, PakMode::kAuto, 1000, manifest);
    std::vector<uint8_t> damaged = built.archive;
    damaged[FirstChunkOffset(damaged, 0) + 5 + 77] ^= 0x10;
    UseArchive(damaged);
    const Opened r = OpenWhole(env_, "Tga24/Bird.tga");
    EXPECT_EQ(r.sortz, 0);
    if (manifest) {
      EXPECT_EQ(r.files, kPakBadCrc);
      EXPECT_TRUE(r.bytes.empty());
    } else {
      EXPECT_EQ(r.files, kPakOk);
      EXPECT_EQ(r.bytes.size(), inputs_[0].bytes.size());
      EXPECT_NE(r.bytes, inputs_[0].bytes);
    }
    // The other files still read, byte for byte.
    EXPECT_EQ(OpenWhole(env_, "Data/text.txt").bytes, inputs_[3].bytes) << manifest;
    EXPECT_EQ(OpenWhole(env_, "Data/Deep/mixed.bin").bytes, inputs_[4].bytes) << manifest;
    EXPECT_EQ(InUse(), 0);
  }
}

TEST_F(PakTest, ManifestItselfDamaged) {
  const uint32_t at = Get32(good_, 8);
  ASSERT_EQ(at, good_.size() - 4 - (12 + 4 * inputs_.size()));
  struct Case {
    const char* what;
    size_t offset;     // from the manifest body
    int32_t expected;  // for every file
  };
  const Case cases[] = {
      // A recorded CRC-32, its count or its magic changed: the manifest
      // fails its own CRC-32, and the archive is damaged.
      {"a recorded CRC-32", 8 + 4 * 3 + 1, kPakDamaged},
      {"its own CRC-32", 12 + 4 * inputs_.size() - 2, kPakDamaged},
      {"its count", 4, kPakDamaged},
      // The manifest's entry is still there: no magic is no way out of
      // the check.
      {"its magic", 0, kPakDamaged},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = good_;
    damaged[at + c.offset] ^= 0x01;
    UseArchive(damaged);
    for (const PakInput& in : inputs_) {
      const std::string name = in.directory.empty() ? in.name : in.directory + "/" + in.name;
      const Opened r = OpenWhole(env_, name.c_str());
      // The manifest checks itself: any change refuses every file.
      EXPECT_EQ(r.files, c.expected) << c.what << " " << name;
      if (c.expected == kPakOk) {
        EXPECT_EQ(r.bytes, in.bytes) << c.what << " " << name;
      }
    }
  }
  // An entry count that no longer matches the manifest's.
  std::vector<uint8_t> recounted = good_;
  Set32(recounted, 0, Get32(good_, 0) - 1);
  UseArchive(recounted);
  EXPECT_EQ(OpenWhole(env_, "Tga24/Bird.tga").files, kPakDamaged);
}

// The Sortz checksum is blind to rearrangements that keep each byte's place
// modulo 4: on periodic data a wrong primary index of the block transform
// passes it. The manifest catches every such flip.
TEST_F(PakTest, ManifestCatchesWhatTheStreamChecksumMisses) {
  std::vector<uint8_t> periodic;
  for (int i = 0; i < 4000; ++i) periodic.push_back(static_cast<uint8_t>("wood"[i % 4] + i / 400));
  const std::vector<PakInput> inputs = {{"Tga24", "Wood.tga", periodic}};
  const std::vector<uint8_t> with = PakBuild(inputs, PakMode::kCompress, 0, true).archive;
  const std::vector<uint8_t> without = PakBuild(inputs, PakMode::kCompress, 0, false).archive;
  const size_t index = FirstChunkOffset(without, 0) + 5 + 18;  // D in the Sortz header
  ASSERT_EQ(FirstChunkOffset(with, 0), FirstChunkOffset(without, 0));
  std::vector<uint32_t> lent((4000 + 16) * 4);
  ASSERT_EQ(SortzSetWorkBlock(lent.data(), uint32_t(lent.size() * 4)), 1);
  int missed = 0;
  for (int bit = 0; bit < 32; ++bit) {
    std::vector<uint8_t> a = without;
    a[index + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    UseArchive(a);
    const Opened plain = OpenWhole(env_, "Tga24/Wood.tga");
    if (plain.files == kPakOk && plain.bytes != periodic) ++missed;
    std::vector<uint8_t> b = with;
    b[index + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    UseArchive(b);
    const Opened checked = OpenWhole(env_, "Tga24/Wood.tga");
    EXPECT_NE(checked.files, kPakOk) << "bit " << bit;
    if (plain.files == kPakOk && plain.bytes != periodic) {
      EXPECT_EQ(checked.files, kPakBadCrc) << "bit " << bit;
      EXPECT_EQ(checked.sortz, 0) << "bit " << bit;
    }
    EXPECT_EQ(InUse(), 0);
  }
  EXPECT_GT(missed, 0) << "the fixture no longer shows the stream checksum's blind spot";
}

namespace {

// Offset of entry k's name inside a well-formed archive.
size_t NameOffset(const std::vector<uint8_t>& a, uint32_t k) { return EntryOffset(a, k) + 8; }

// The archive with its manifest rewritten as archives were written before
// the names were bound: magic "PKMF", a CRC-32 of each file's bytes alone.
std::vector<uint8_t> WithBytesOnlyManifest(std::vector<uint8_t> a,
                                           const std::vector<PakInput>& inputs) {
  const size_t at = Get32(a, 8);
  const uint8_t magic[4] = {'P', 'K', 'M', 'F'};
  std::copy(magic, magic + 4, a.begin() + long(at));
  for (size_t k = 0; k < inputs.size(); ++k)
    Set32(a, at + 8 + 4 * k,
          Crc32(inputs[k].bytes.data(), static_cast<uint32_t>(inputs[k].bytes.size())));
  const size_t own = at + 8 + 4 * inputs.size();
  Set32(a, own, Crc32(a.data() + at, static_cast<uint32_t>(own - at)));
  return a;
}

}  // namespace

// One flipped bit in a name turns it into the next file's name: People0
// becomes People1, and opening People1 finds the flipped entry first. The
// manifest binds each CRC-32 to the names, so the open is refused instead
// of giving People0's bytes; the same for a directory's name and an entry's
// directory index.
TEST_F(PakTest, ManifestBindsEachFileToItsName) {
  const std::vector<PakInput> inputs = {
      {"Tga24", "People0.tga", RandomBytes(400, 11)},  // stored
      {"Tga24", "People1.tga", RandomBytes(400, 12)},
      {"Tga25", "People0.tga", TextBytes(3000, 13)},   // compressed
      {"", "Top0.tga", TextBytes(2000, 14)},
      {"", "Top1.tga", RandomBytes(300, 15)},
  };
  struct Case {
    const char* what;
    size_t (*at)(const std::vector<uint8_t>&);
    uint8_t mask;
    const char* opened;  // the name that would give another file's bytes
    size_t other;        // the file whose bytes it would give
  };
  const Case cases[] = {
      {"a file name", [](const std::vector<uint8_t>& a) { return NameOffset(a, 0) + 6; }, 0x01,
       "Tga24/People1.tga", 0},
      {"a root file name", [](const std::vector<uint8_t>& a) { return NameOffset(a, 3) + 3; },
       0x01, "Top1.tga", 3},
      {"a directory name", [](const std::vector<uint8_t>&) { return size_t(12 + 5); }, 0x01,
       "Tga25/People0.tga", 0},
      {"a directory index", [](const std::vector<uint8_t>& a) { return EntryOffset(a, 2) + 2; },
       0x02, "People0.tga", 2},
  };
  for (const bool manifest : {false, true}) {
    const PakBuildResult built = PakBuild(inputs, PakMode::kAuto, 1000, manifest);
    ASSERT_TRUE(built.error.empty());
    for (const Case& c : cases) {
      std::vector<uint8_t> damaged = built.archive;
      damaged[c.at(damaged)] ^= c.mask;
      UseArchive(damaged);
      const Opened r = OpenWhole(env_, c.opened);
      if (manifest) {
        EXPECT_EQ(r.files, kPakBadCrc) << c.what;
        EXPECT_TRUE(r.bytes.empty()) << c.what;
      } else {
        // What the fixture shows: without the manifest the flip reads as
        // another file's bytes.
        EXPECT_EQ(r.files, kPakOk) << c.what;
        EXPECT_EQ(r.bytes, inputs[c.other].bytes) << c.what;
      }
      EXPECT_EQ(InUse(), 0);
    }
  }
}

// The manifest is known by its entry (the last, nameless, its magic, its own
// CRC-32) and by the header word together: one flip of either, or of the
// entry count that says where the last entry is, makes the archive damaged,
// and a second flip that the stream checksum misses then still cannot read
// as success.
TEST_F(PakTest, OneFlipNeverSwitchesTheManifestOff) {
  std::vector<uint8_t> periodic;
  for (int i = 0; i < 4000; ++i) periodic.push_back(static_cast<uint8_t>("wood"[i % 4] + i / 400));
  const std::vector<PakInput> inputs = {{"Tga24", "Wood.tga", periodic}, {"", "a.bin", Bytes("a")}};
  const std::vector<uint8_t> good = PakBuild(inputs, PakMode::kCompress, 0, true).archive;
  const size_t body = Get32(good, 8);
  ASSERT_EQ(body, good.size() - 4 - (12 + 4 * inputs.size()));
  // A flip of the stream's primary index that the stream checksum misses.
  const size_t index = FirstChunkOffset(good, 0) + 5 + 18;
  std::vector<int> missed;
  for (int bit = 0; bit < 32; ++bit) {
    std::vector<uint8_t> a = good;
    a[index + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    UseArchive(a);
    const Opened r = OpenWhole(env_, "Tga24/Wood.tga");
    if (r.sortz == 0 && r.files == kPakBadCrc) missed.push_back(bit);
  }
  ASSERT_FALSE(missed.empty()) << "the fixture no longer shows the stream checksum's blind spot";

  struct Region {
    const char* what;
    size_t from, bytes;
  };
  const Region regions[] = {
      {"the entry count", 0, 4},
      {"the header word", 8, 4},
      {"the manifest's entry", body - 14, 14},
      {"the manifest", body, 12 + 4 * inputs.size()},
  };
  for (const Region& region : regions) {
    for (size_t bit = 0; bit < region.bytes * 8; ++bit) {
      const size_t at = region.from + bit / 8;
      if (at == body - 6) continue;  // the terminator, which nothing reads
      for (const int second : {-1, missed.front()}) {
        std::vector<uint8_t> a = good;
        a[at] ^= static_cast<uint8_t>(1 << (bit % 8));
        if (second >= 0) a[index + second / 8] ^= static_cast<uint8_t>(1 << (second % 8));
        UseArchive(a);
        for (size_t k = 0; k < inputs.size(); ++k) {
          const std::string name = inputs[k].directory.empty()
                                       ? inputs[k].name
                                       : inputs[k].directory + "/" + inputs[k].name;
          const Opened r = OpenWhole(env_, name.c_str());
          EXPECT_NE(r.files, kPakOk) << region.what << " bit " << bit << " " << name;
        }
        EXPECT_EQ(InUse(), 0);
      }
    }
  }
}

// Archives from other writers may hold anything in the third header word:
// without a manifest entry they read as before, even when the word leads
// to a stored file that begins with a manifest's magic.
TEST_F(PakTest, HeaderWordOfOtherWritersIsNoManifest) {
  std::vector<uint8_t> looksLikeOne = Bytes("PKM2");
  looksLikeOne.resize(40, 7);
  std::vector<uint8_t> looksLikeAnOldOne = Bytes("PKMF");
  looksLikeAnOldOne.resize(40, 8);
  const std::vector<PakInput> inputs = {
      {"", "m.bin", looksLikeOne}, {"Tga24", "old.bin", looksLikeAnOldOne},
      {"Data", "text.txt", TextBytes(5000, 3)}, {"", "z.bin", looksLikeOne}};
  const std::vector<uint8_t> plain = PakBuild(inputs, PakMode::kAuto, 1000, false).archive;
  const uint32_t words[] = {
      0, 1, 0xFFFFFFFFu, 0x12345678u, static_cast<uint32_t>(plain.size() - 4),
      static_cast<uint32_t>(FirstChunkOffset(plain, 0) + 5),  // a body with the magic
      static_cast<uint32_t>(FirstChunkOffset(plain, 1) + 5),  // with the older magic
      static_cast<uint32_t>(FirstChunkOffset(plain, 3) + 5),  // the last entry's, so
  };
  for (const uint32_t word : words) {
    std::vector<uint8_t> a = plain;
    Set32(a, 8, word);
    UseArchive(a);
    for (const PakInput& in : inputs) {
      const std::string name = in.directory.empty() ? in.name : in.directory + "/" + in.name;
      const Opened r = OpenWhole(env_, name.c_str());
      EXPECT_EQ(r.files, kPakOk) << word << " " << name;
      EXPECT_EQ(r.bytes, in.bytes) << word << " " << name;
    }
    EXPECT_TRUE(PakList(a).error.empty()) << word;
    EXPECT_FALSE(PakList(a).hasManifest) << word;
  }
}

// Archives written before the names were bound keep reading, and keep
// their check of the bytes.
TEST_F(PakTest, OlderManifestStillChecksTheBytes) {
  const std::vector<uint8_t> old = WithBytesOnlyManifest(good_, inputs_);
  UseArchive(old);
  for (const PakInput& in : inputs_) {
    const std::string name = in.directory.empty() ? in.name : in.directory + "/" + in.name;
    const Opened r = OpenWhole(env_, name.c_str());
    EXPECT_EQ(r.files, kPakOk) << name;
    EXPECT_EQ(r.bytes, in.bytes) << name;
  }
  const PakListing listing = PakList(old);
  EXPECT_TRUE(listing.hasManifest);
  EXPECT_FALSE(listing.manifestNamesBound);
  std::vector<uint8_t> damaged = old;
  damaged[FirstChunkOffset(damaged, 0) + 5 + 77] ^= 0x10;
  UseArchive(damaged);
  EXPECT_EQ(OpenWhole(env_, "Tga24/Bird.tga").files, kPakBadCrc);
}
