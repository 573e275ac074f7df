// The pak tool end to end: files under a folder go in with `pak build` and
// come back byte for byte with `pak cat`, which reads through the armlet's
// own archive reader and decoder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sortz/sortz_encoder.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs a command line, collecting its standard output (binary) and exit code.
Outcome Shell(const std::string& command) {
  Outcome r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string Pak(const std::string& args) { return std::string(PAK_TOOL) + " " + args; }

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"forest ", "mesh ", "texture ", "of ", "the ", "demo ",
                                       "frame\n", "light ", "vertex ", "shade "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    for (const char* w = kWords[rng() % 10]; *w && v.size() < n; ++w) v.push_back(*w);
  }
  return v;
}

struct Sample {
  std::string path;  // relative, '/' separated
  std::vector<uint8_t> bytes;
};

std::vector<Sample> Samples() {
  std::vector<uint8_t> runs;
  for (int i = 0; i < 300; ++i) runs.insert(runs.end(), 1 + (i * 7) % 50, static_cast<uint8_t>(i));
  std::vector<uint8_t> mb = Text(1 << 20, 4);  // text with a random stretch inside
  const std::vector<uint8_t> noise = Random(100000, 5);
  std::copy(noise.begin(), noise.end(), mb.begin() + 400000);
  return {
      {"one.bin", {0x2A}},
      {"runs.bin", runs},
      {"Tga24/text.txt", Text(20000, 1)},
      {"Tga24/random.bin", Random(30000, 2)},
      {"blocks/text76784.txt", Text(kSortzMaxBlock, 3)},
      {"blocks/random76784.bin", Random(kSortzMaxBlock, 6)},
      {"blocks/zeros76785.bin", std::vector<uint8_t>(kSortzMaxBlock + 1, 0)},
      {"deep/er/onemeg.bin", mb},
      {"empty.bin", {}},
  };
}

class PakToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("pak_tool_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "src");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadBack(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
  fs::path root_;
};

TEST_F(PakToolTest, BuildThenCatInEveryMode) {
  const std::vector<Sample> samples = Samples();
  for (const Sample& s : samples) Write(root_ / "src" / s.path, s.bytes);
  for (const char* mode : {"--store", "--compress", "--auto"}) {
    const fs::path pak = root_ / (std::string(mode + 2) + ".pak");
    ASSERT_EQ(Shell(Pak(std::string("build ") + mode + " " + Quote(root_ / "src") + " " +
                        Quote(pak) + " 2>/dev/null")).status, 0) << mode;
    // The megabyte file assembled on the heap needs more than the device's:
    // it is refused with the figure unless a larger heap is asked for.
    const bool onHeap = std::string(mode) != "--store";
    if (onHeap) {
      const Outcome r = Shell(Pak("cat " + Quote(pak) + " deep/er/onemeg.bin 2>&1 >/dev/null"));
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("needs a heap of about 1052672 bytes"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("this one has 618496"), std::string::npos) << r.out;
      EXPECT_EQ(Shell(Pak("verify " + Quote(pak) + " >/dev/null 2>&1")).status, 1);
    }
    const std::string heap = onHeap ? "--heap 2000000 " : "";
    for (const Sample& s : samples) {
      const Outcome r = Shell(Pak("cat " + heap + Quote(pak) + " '" + s.path + "'"));
      EXPECT_EQ(r.status, 0) << mode << " " << s.path;
      EXPECT_TRUE(r.out == std::string(s.bytes.begin(), s.bytes.end())) << mode << " " << s.path;
    }
    const Outcome verified = Shell(Pak("verify " + heap + Quote(pak)));
    EXPECT_EQ(verified.status, 0) << mode;
    EXPECT_NE(verified.out.find("9 files ok, every one as its manifest CRC-32 says"),
              std::string::npos) << verified.out;

    // The image as built: no chunk needs more than the back buffer.
    const PakListing listing = PakList(ReadBack(pak));
    ASSERT_TRUE(listing.error.empty());
    uint32_t needed = 0;
    for (const PakEntryInfo& e : listing.entries) {
      for (const PakChunkInfo& c : e.chunks) {
        EXPECT_LE(c.workArea, 307200u) << e.Path();
        needed = std::max(needed, c.workArea);
        if (std::string(mode) == "--store") {
          EXPECT_EQ(c.tag, 0x55) << e.Path();
        } else if (std::string(mode) == "--compress") {
          EXPECT_TRUE(c.tag == 0x5A || c.tag == 0xAA) << e.Path();
        }
      }
      if (e.Path() == "deep/er/onemeg.bin" && std::string(mode) != "--store") {
        EXPECT_EQ(e.chunks.size(), (size_t(1) << 20) / kSortzMaxBlock + 1);
      }
    }
    EXPECT_EQ(listing.workBlock, needed) << mode;
  }
}

TEST_F(PakToolTest, FailuresAreReportedWithStatusTexts) {
  Write(root_ / "src" / "a.txt", Text(5000, 9));
  const fs::path pak = root_ / "a.pak";
  ASSERT_EQ(Shell(Pak("build --compress " + Quote(root_ / "src") + " " + Quote(pak))).status, 0);
  const Outcome missing = Shell(Pak("cat " + Quote(pak) + " b.txt 2>&1"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("file not found in pak (or bad path)"), std::string::npos);

  std::vector<uint8_t> bytes = ReadBack(pak);
  const size_t body = 12 + 9 + 5 + 5;  // no directories, entry "a.txt", chunk header
  bytes[body + 4] ^= 1;                // stored checksum
  Write(pak, bytes);
  const Outcome damaged = Shell(Pak("cat " + Quote(pak) + " a.txt 2>&1"));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("unzip failed"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("CRC error"), std::string::npos) << damaged.out;
  EXPECT_EQ(Shell(Pak("verify " + Quote(pak) + " 2>/dev/null")).status, 1);
  EXPECT_EQ(Shell(Pak("frobnicate 2>/dev/null")).status, 2);

  // An archive that cannot be written is said, with its name, and the one
  // that was there stays whole.
  const std::vector<uint8_t> kept = ReadBack(pak);
  const Outcome full = Shell(Pak("build " + Quote(root_ / "src") + " /dev/full 2>&1"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.out.find("cannot write /dev/full"), std::string::npos) << full.out;
  const Outcome nowhere =
      Shell(Pak("build " + Quote(root_ / "src") + " " + Quote(root_ / "none" / "a.pak") + " 2>&1"));
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.out.find("cannot write"), std::string::npos) << nowhere.out;
  EXPECT_EQ(ReadBack(pak), kept);
}

// A stored file whose bytes changed passes every structural check; the
// manifest written by `pak build` names it.
TEST_F(PakToolTest, ChangedBytesAreABadFileCrc) {
  const std::vector<uint8_t> text = Text(3000, 12);
  Write(root_ / "src" / "a.txt", text);
  const fs::path pak = root_ / "a.pak";
  ASSERT_EQ(Shell(Pak("build --store " + Quote(root_ / "src") + " " + Quote(pak))).status, 0);
  const Outcome listed = Shell(Pak("list " + Quote(pak)));
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("manifest: CRC-32 of 1 files"), std::string::npos) << listed.out;
  std::vector<uint8_t> bytes = ReadBack(pak);
  bytes[12 + 9 + 5 + 5 + 1000] ^= 0x20;  // entry "a.txt", chunk header, then its bytes
  Write(pak, bytes);
  const Outcome cat = Shell(Pak("cat " + Quote(pak) + " a.txt 2>&1"));
  EXPECT_EQ(cat.status, 1);
  EXPECT_NE(cat.out.find("Files  : \tbad file crc"), std::string::npos) << cat.out;
  const Outcome verify = Shell(Pak("verify " + Quote(pak) + " 2>&1"));
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.out.find("bad file crc"), std::string::npos) << verify.out;
}

// A 62-byte archive that claims a file of 2 GB: the heap it is read on is
// the device's, not what the archive asks for.
TEST_F(PakToolTest, ClaimedSizeDoesNotSizeTheHeap) {
  std::vector<uint8_t> a = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // one file, no folders
                            1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 0,  // "a", 2,147,483,632 bytes
                            0x5A, 31, 0, 0, 0};                          // one Sortz stream
  const std::vector<uint8_t> stream = {0xF0, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF,
                                       0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                       0, 0, 0};
  a.insert(a.end(), stream.begin(), stream.end());
  a.insert(a.end(), {0x40, 0x00, 0x04, 0x00});  // work block word
  ASSERT_EQ(a.size(), 62u);
  const fs::path pak = root_ / "huge.pak";
  Write(pak, a);
  for (const std::string& command : {"cat " + Quote(pak) + " a", "verify " + Quote(pak)}) {
    struct rusage before, after;
    getrusage(RUSAGE_CHILDREN, &before);
    const Outcome r = Shell(Pak(command + " 2>&1"));
    getrusage(RUSAGE_CHILDREN, &after);
    EXPECT_EQ(r.status, 1) << command;
    if (command.rfind("cat", 0) == 0) {
      EXPECT_NE(r.out.find("this one has 618496"), std::string::npos) << r.out;
    }
    EXPECT_LT(after.ru_maxrss, 64 * 1024) << command << ": peak kilobytes of the children";
  }
}

TEST_F(PakToolTest, WarnsForFilesASlotCannotOpen) {
  Write(root_ / "src" / "big.bin", Text(300000, 10));
  Write(root_ / "src" / "small.bin", Text(1000, 11));
  const fs::path pak = root_ / "w.pak";
  const Outcome compressed =
      Shell(Pak("build --auto " + Quote(root_ / "src") + " " + Quote(pak) + " 2>&1"));
  EXPECT_EQ(compressed.status, 0);
  EXPECT_NE(compressed.out.find("warning: big.bin"), std::string::npos) << compressed.out;
  EXPECT_EQ(compressed.out.find("small.bin"), std::string::npos);
  // Stored as one plain chunk the file is read in place: no warning.
  const Outcome stored =
      Shell(Pak("build --store " + Quote(root_ / "src") + " " + Quote(pak) + " 2>&1"));
  EXPECT_EQ(stored.status, 0);
  EXPECT_EQ(stored.out.find("warning"), std::string::npos) << stored.out;
}

}  // namespace

namespace {

// Names come from the archive: a damaged one may hold control bytes, which
// reach the terminal only as \xNN (the backslash too, so that the escape is
// unambiguous).
TEST_F(PakToolTest, UnprintableNameBytesAreEscaped) {
  Write(root_ / "src" / "a.txt", Text(100, 3));
  const fs::path pak = root_ / "a.pak";
  ASSERT_EQ(Shell(Pak("build --store " + Quote(root_ / "src") + " " + Quote(pak))).status, 0);
  std::vector<uint8_t> bytes = ReadBack(pak);
  const std::string name = "a.txt";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  at[0] = 0x1B, at[1] = '\\', at[2] = 0x9B;
  Write(pak, bytes);
  const Outcome listed = Shell(Pak("list " + Quote(pak) + " 2>&1"));
  EXPECT_NE(listed.out.find("\\x1b\\x5c\\x9bxt "), std::string::npos) << listed.out;
  for (const char c : listed.out)
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " printed as is";
}

}  // namespace

// Under a memory limit the tool says what does not fit and exits 1, never
// aborts: an archive larger than the memory, a heap larger than the memory
// (once "package address not initialized"); and `pak build --store` passes
// a stored file through in blocks, so that a file several times the limit
// still goes in. (An address-space limit and the address sanitizer's
// shadow memory exclude each other.)
TEST_F(PakToolTest, MemoryLimitsAreSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot hold the sanitizer's shadow memory";
#endif
#if defined(PAK_TOOL_EMULATED)
  GTEST_SKIP() << "an address-space limit would hold the emulator's own memory";
#endif
  const auto limited = [&](const std::string& command) {
    return Shell("ulimit -v 150000 && " + Pak(command) + " 2>&1");
  };
  const fs::path huge = root_ / "huge.pak";
  Write(huge, {});
  fs::resize_file(huge, uintmax_t{1} << 30);  // sparse: no disk space taken
  for (const std::string& command : {"list " + Quote(huge), "cat " + Quote(huge) + " a.txt",
                                     "verify " + Quote(huge)}) {
    const Outcome r = limited(command);
    EXPECT_EQ(r.status, 1) << command << ": " << r.out;
    EXPECT_NE(r.out.find(huge.string() + ": 1073741824 bytes do not fit in memory"),
              std::string::npos)
        << command << ": " << r.out;
  }

  Write(root_ / "src" / "a.txt", Text(1000, 13));
  const fs::path small = root_ / "small.pak";
  ASSERT_EQ(Shell(Pak("build " + Quote(root_ / "src") + " " + Quote(small))).status, 0);
  const Outcome heap = limited("cat --heap 2147483632 " + Quote(small) + " a.txt");
  EXPECT_EQ(heap.status, 1) << heap.out;
  EXPECT_NE(heap.out.find("a.txt: no memory for a heap of 2147483632 bytes"), std::string::npos)
      << heap.out;

  // 300 MB stored, twice the limit.
  const fs::path big = root_ / "big" / "big.bin";
  Write(big, {});
  fs::resize_file(big, uintmax_t{300} << 20);
  const fs::path stored = root_ / "stored.pak";
  const Outcome built = limited("build --store " + Quote(root_ / "big") + " " + Quote(stored));
  EXPECT_EQ(built.status, 0) << built.out;
  const Outcome verified = Shell(Pak("verify --heap 4096 " + Quote(stored)));
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_NE(verified.out.find("1 files ok, every one as its manifest CRC-32 says"), std::string::npos)
      << verified.out;
  fs::remove(stored);
}
