// Sortz against bzip2: decode and encode speed (bytes/s of uncompressed
// data) and compressed size. Sortz works the way the archive uses it: chunks
// of at most 76,784 bytes, each decoded into the caller's buffer with a lent
// work area. bzip2 compresses the whole sample at level 9.
//
// Samples, each found or made the same way on every machine:
//   text     this repository's sources (the first MiB);
//   binary   the first MiB of the cmake executable (Debian package cmake);
//   data     the folder named by TESSALO_BENCH_DATA (assetgen's demo data);
//   png      the PNG icons of the Adwaita theme (adwaita-icon-theme), a MiB;
//   archive  the compressed chunks of the archive named by TESSALO_BENCH_PAK,
//            decoded as they are shipped;
// and every file or folder named in TESSALO_BENCH_FILES (colon-separated).
// A sample that cannot be had on this machine is left out.
//
//   bench_sortz --count SAMPLE   decodes SAMPLE once with each decoder, in
//   SortzCountedDecode and Bzip2CountedDecode, for callgrind to count.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "resources/sortz.h"
#include "resources/sortz_state.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/lib/files/file_bytes.h"
#include "tools/lib/sortz/sortz_encoder.h"

using namespace tessalo;

namespace fs = std::filesystem;

namespace {

constexpr size_t kSampleLimit = 1 << 20;

std::vector<uint8_t> ReadFile(const fs::path& path, size_t limit) {
  std::vector<uint8_t> v;
  std::string error;
  ReadFileBytes(path.string(), v, error);  // a file that cannot be read adds nothing
  if (v.size() > limit) v.resize(limit);
  return v;
}

// The regular files under root whose names end in one of extensions (any
// file when none are given), in path order, back to back, up to limit bytes.
std::vector<uint8_t> FolderBytes(const fs::path& root, const std::vector<std::string>& extensions,
                                 size_t limit) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(root, error)) return {};
  for (const auto& e : fs::recursive_directory_iterator(root, error)) {
    const std::string ext = e.path().extension().string();
    const bool wanted = extensions.empty() ||
                        std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    if (e.is_regular_file() && wanted) {
      files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> all;
  for (const fs::path& f : files) {
    const std::vector<uint8_t> b = ReadFile(f, limit);
    all.insert(all.end(), b.begin(), b.end());
    if (all.size() >= limit) break;
  }
  if (all.size() > limit) all.resize(limit);
  return all;
}

std::vector<uint8_t> SourceText() {
  std::vector<uint8_t> text;
  for (const char* dir : {"runtime", "resources", "engine", "demo", "host", "tools", "tests"}) {
    if (text.size() >= kSampleLimit) break;
    const std::vector<uint8_t> b =
        FolderBytes(fs::path(TESSALO_SOURCE_DIR) / dir, {".cpp", ".h"}, kSampleLimit - text.size());
    text.insert(text.end(), b.begin(), b.end());
  }
  return text;
}

struct Sample {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> streams;  // Sortz, one per chunk
  std::vector<uint8_t> bzip2;
  size_t sortzSize = 0;
};

std::vector<uint8_t> Bzip2(const std::vector<uint8_t>& in) {
  unsigned int n = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
  std::vector<uint8_t> out(n);
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                           const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                           static_cast<unsigned int>(in.size()), 9, 0, 0);
  out.resize(n);
  return out;
}

void InitDecoder() {
  static std::vector<uint64_t> heap(1 << 19);
  static std::vector<uint32_t> lent(307200 / 4);
  static ArmletEnv env = {};
  g_env = &env;
  HeapInit(SystemHeap(), heap.data(), static_cast<int32_t>(heap.size() * 8), HeapErrorHandler);
  SortzSetWorkBlock(lent.data(), 307200);
}

// Decodes every stream of s into out, back to back; returns the bytes written.
size_t DecodeStreams(const Sample& s, std::vector<uint8_t>& out) {
  size_t at = 0;
  for (const std::vector<uint8_t>& stream : s.streams) {
    uint8_t* p = out.data() + at;
    const uint32_t n = SortzDecodeSized(SortzSystemState(), stream.data(),
                                        static_cast<uint32_t>(stream.size()), &p);
    if (n == 0) return 0;
    at += n;
  }
  return at;
}

Sample MakeSample(std::string name, std::vector<uint8_t> bytes) {
  Sample s{std::move(name), std::move(bytes), {}, {}, 0};
  for (size_t at = 0; at < s.bytes.size(); at += kSortzMaxBlock) {
    const size_t n = std::min<size_t>(kSortzMaxBlock, s.bytes.size() - at);
    s.streams.push_back(SortzEncode(s.bytes.data() + at, n));
    s.sortzSize += s.streams.back().size() + 5;  // plus the chunk header
  }
  s.bzip2 = Bzip2(s.bytes);
  return s;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// The compressed chunks of an archive as they are stored, and the bytes they
// decode to. Empty when the archive cannot be read or does not parse.
Sample ArchiveSample(const std::string& path) {
  const std::vector<uint8_t> pak = ReadFile(path, 64 << 20);
  Sample s{"archive", {}, {}, {}, 0};
  if (pak.size() < 16) return s;
  const uint32_t files = Le32(pak, 0), dirs = Le32(pak, 4);
  size_t at = 12;
  for (uint32_t d = 0; d < dirs && at < pak.size(); ++d) at += 1 + pak[at];
  for (uint32_t f = 0; f < files; ++f) {
    if (at + 8 > pak.size()) return {};
    const uint32_t size = Le32(pak, at + 4);
    at += 9 + pak[at];
    for (bool last = size == 0; !last;) {
      if (at + 5 > pak.size()) return {};
      const uint8_t tag = pak[at];
      const uint32_t length = Le32(pak, at + 1);
      if (length > pak.size() - at - 5) return {};
      if (tag == 0x5A || tag == 0xAA) {
        s.streams.emplace_back(pak.begin() + at + 5, pak.begin() + at + 5 + length);
        s.sortzSize += length + 5;
      }
      last = tag == 0x5A || tag == 0x55;
      at += 5 + length;
    }
  }
  // What the chunks yield, read back through the decoder (each stream's
  // checksum vouches for it).
  InitDecoder();
  size_t total = 0;
  for (const std::vector<uint8_t>& stream : s.streams) total += Le32(stream, 10);
  s.bytes.resize(total);
  if (DecodeStreams(s, s.bytes) != total) return {};
  s.bzip2 = Bzip2(s.bytes);
  return s;
}

struct SampleSource {
  std::string name;
  std::function<Sample()> make;
};

std::vector<SampleSource> SampleSources() {
  std::vector<SampleSource> v;
  v.push_back({"text", [] { return MakeSample("text", SourceText()); }});
  v.push_back({"binary", [] {
                 return MakeSample("binary", ReadFile("/usr/bin/cmake", kSampleLimit));
               }});
  if (const char* data = std::getenv("TESSALO_BENCH_DATA")) {
    const std::string path = data;
    v.push_back({"data", [path] { return MakeSample("data", FolderBytes(path, {}, 64 << 20)); }});
  }
  v.push_back({"png", [] {
                 return MakeSample("png",
                                   FolderBytes("/usr/share/icons/Adwaita", {".png"}, kSampleLimit));
               }});
  if (const char* pak = std::getenv("TESSALO_BENCH_PAK")) {
    const std::string path = pak;
    v.push_back({"archive", [path] { return ArchiveSample(path); }});
  }
  if (const char* list = std::getenv("TESSALO_BENCH_FILES")) {
    const std::string all = list;
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string path = all.substr(start, end - start);
      if (!path.empty()) {
        // A folder is one sample: its files in name order, back to back.
        const std::string name = fs::path(path).filename().string();
        v.push_back({name, [path, name] {
                       const bool folder = fs::is_directory(path);
                       return MakeSample(name, folder ? FolderBytes(path, {}, 64 << 20)
                                                      : ReadFile(path, 64 << 20));
                     }});
      }
      start = end + 1;
    }
  }
  return v;
}

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> v;
    for (const SampleSource& source : SampleSources()) {
      Sample s = source.make();
      if (!s.bytes.empty()) v.push_back(std::move(s));
    }
    return v;
  }();
  return samples;
}

void Sizes(benchmark::State& state, const Sample& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
  state.counters["input"] = static_cast<double>(s.bytes.size());
  state.counters["sortz"] = static_cast<double>(s.sortzSize);
  state.counters["bzip2"] = static_cast<double>(s.bzip2.size());
}

bool Bzip2Decode(const Sample& s, std::vector<uint8_t>& out) {
  unsigned int n = static_cast<unsigned int>(out.size());
  const int result = BZ2_bzBuffToBuffDecompress(
      reinterpret_cast<char*>(out.data()), &n,
      const_cast<char*>(reinterpret_cast<const char*>(s.bzip2.data())),
      static_cast<unsigned int>(s.bzip2.size()), 0, 0);
  return result == BZ_OK && n == s.bytes.size();
}

void SortzDecodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  InitDecoder();
  std::vector<uint8_t> out(s.bytes.size());
  for (auto _ : state) {
    const size_t n = DecodeStreams(s, out);
    benchmark::DoNotOptimize(out.data());
    if (n != s.bytes.size() || out != s.bytes) state.SkipWithError("Sortz decode failed");
  }
  SortzClearWorkBlock();
  Sizes(state, s);
}

void Bzip2DecodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  std::vector<uint8_t> out(s.bytes.size() + 1);
  for (auto _ : state) {
    const bool ok = Bzip2Decode(s, out);
    benchmark::DoNotOptimize(out.data());
    if (!ok) state.SkipWithError("bzip2 decode failed");
  }
  Sizes(state, s);
}

void SortzEncodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  for (auto _ : state) {
    for (size_t at = 0; at < s.bytes.size(); at += kSortzMaxBlock) {
      const size_t n = std::min<size_t>(kSortzMaxBlock, s.bytes.size() - at);
      benchmark::DoNotOptimize(SortzEncode(s.bytes.data() + at, n));
    }
  }
  Sizes(state, s);
}

void Bzip2EncodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  for (auto _ : state) benchmark::DoNotOptimize(Bzip2(s.bytes));
  Sizes(state, s);
}

}  // namespace

// One decode of a whole sample with each decoder, the only work inside these
// two functions, which callgrind collects by name (--toggle-collect).
__attribute__((noinline)) size_t SortzCountedDecode(const Sample& s, std::vector<uint8_t>& out) {
  return DecodeStreams(s, out);
}

__attribute__((noinline)) bool Bzip2CountedDecode(const Sample& s, std::vector<uint8_t>& out) {
  return Bzip2Decode(s, out);
}

namespace {

// --count SAMPLE: prints "bytes=N" and whether both decodes gave the sample.
int CountSample(const std::string& name) {
  for (const SampleSource& source : SampleSources()) {
    if (source.name != name) continue;
    const Sample s = source.make();
    if (s.bytes.empty()) break;
    InitDecoder();
    std::vector<uint8_t> out(s.bytes.size() + 1);
    const bool sortzOk = SortzCountedDecode(s, out) == s.bytes.size() &&
                         std::equal(s.bytes.begin(), s.bytes.end(), out.begin());
    std::fill(out.begin(), out.end(), 0);
    const bool bzip2Ok = Bzip2CountedDecode(s, out) &&
                         std::equal(s.bytes.begin(), s.bytes.end(), out.begin());
    std::printf("bytes=%zu sortz=%s bzip2=%s\n", s.bytes.size(), sortzOk ? "ok" : "failed",
                bzip2Ok ? "ok" : "failed");
    return sortzOk && bzip2Ok ? 0 : 1;
  }
  std::fprintf(stderr, "bench_sortz: no sample %s on this machine\n", name.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) return CountSample(argv[2]);
  benchmark::Initialize(&argc, argv);
  for (size_t i = 0; i < Samples().size(); ++i) {
    const std::string& n = Samples()[i].name;
    benchmark::RegisterBenchmark(("SortzDecode/" + n).c_str(), SortzDecodeBench, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Bzip2Decode/" + n).c_str(), Bzip2DecodeBench, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SortzEncode/" + n).c_str(), SortzEncodeBench, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Bzip2Encode/" + n).c_str(), Bzip2EncodeBench, i)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
