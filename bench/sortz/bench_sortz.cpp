// Sortz against bzip2: decode and encode speed (bytes/s of uncompressed
// data) and compressed size. Sortz works the way the archive uses it: chunks
// of at most 76,784 bytes, each decoded into the caller's buffer with a lent
// work area. bzip2 compresses the whole sample at level 9.
//
// Samples: "text" (this repository's sources), "binary" (this executable),
// and every file or folder named in TESSALO_BENCH_FILES (colon-separated),
// such as the demo data folder that assetgen writes.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/sortz.h"
#include "resources/sortz_state.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/common/file_bytes.h"
#include "tools/sortz/sortz_encoder.h"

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

std::vector<uint8_t> SourceText() {
  std::vector<fs::path> files;
  for (const char* dir : {"runtime", "resources", "engine", "demo", "host", "tools", "tests"}) {
    const fs::path root = fs::path(TESSALO_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> text;
  for (const fs::path& f : files) {
    const std::vector<uint8_t> b = ReadFile(f, kSampleLimit);
    text.insert(text.end(), b.begin(), b.end());
    if (text.size() >= kSampleLimit) break;
  }
  if (text.size() > kSampleLimit) text.resize(kSampleLimit);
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

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> v;
    v.push_back(MakeSample("text", SourceText()));
    v.push_back(MakeSample("binary", ReadFile("/proc/self/exe", kSampleLimit)));
    if (const char* list = std::getenv("TESSALO_BENCH_FILES")) {
      std::string all = list;
      for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string path = all.substr(start, end - start);
        if (!path.empty() && fs::is_directory(path)) {
          // A folder (such as assetgen's demo data) is one sample: its files
          // in name order, back to back.
          std::vector<fs::path> files;
          for (const auto& e : fs::recursive_directory_iterator(path)) {
            if (e.is_regular_file()) files.push_back(e.path());
          }
          std::sort(files.begin(), files.end());
          std::vector<uint8_t> all;
          for (const fs::path& f : files) {
            const std::vector<uint8_t> b = ReadFile(f, 64 << 20);
            all.insert(all.end(), b.begin(), b.end());
          }
          if (!all.empty()) {
            v.push_back(MakeSample(fs::path(path).filename().string(), std::move(all)));
          }
        } else if (!path.empty()) {
          std::vector<uint8_t> b = ReadFile(path, 64 << 20);
          if (!b.empty()) v.push_back(MakeSample(fs::path(path).filename().string(), std::move(b)));
        }
        start = end + 1;
      }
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

void SortzDecodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  static std::vector<uint64_t> heap(1 << 19);
  static ArmletEnv env = {};
  g_env = &env;
  HeapInit(SystemHeap(), heap.data(), static_cast<int32_t>(heap.size() * 8), HeapErrorHandler);
  std::vector<uint32_t> lent(307200 / 4);
  SortzSetWorkBlock(lent.data(), 307200);
  std::vector<uint8_t> out(s.bytes.size());
  for (auto _ : state) {
    size_t at = 0;
    for (const std::vector<uint8_t>& stream : s.streams) {
      uint8_t* p = out.data() + at;
      at += SortzDecode(SortzSystemState(), stream.data(), &p);
    }
    benchmark::DoNotOptimize(out.data());
    if (at != s.bytes.size() || out != s.bytes) state.SkipWithError("Sortz decode failed");
  }
  SortzClearWorkBlock();
  Sizes(state, s);
}

void Bzip2DecodeBench(benchmark::State& state, size_t index) {
  const Sample& s = Samples()[index];
  std::vector<uint8_t> out(s.bytes.size() + 1);
  for (auto _ : state) {
    unsigned int n = static_cast<unsigned int>(out.size());
    BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &n,
                               const_cast<char*>(reinterpret_cast<const char*>(s.bzip2.data())),
                               static_cast<unsigned int>(s.bzip2.size()), 0, 0);
    benchmark::DoNotOptimize(out.data());
    if (n != s.bytes.size()) state.SkipWithError("bzip2 decode failed");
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

int main(int argc, char** argv) {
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
