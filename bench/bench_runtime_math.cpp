// Throughput of the runtime's heap and memory routines and of the math that
// runs per vertex: allocation walks over a fragmented chain, clearing and
// copying a back buffer's worth of bytes, reciprocal, sine and transforms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/math/fixed_math.h"
#include "engine/math/transform.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

using namespace tessalo;

namespace {

constexpr int32_t kHeapBytes = 618496;
constexpr int32_t kBackBuffer = 307200;

// Allocate and free one block behind 200 small live blocks: the first-fit
// walk steps over every one of them.
void BM_MallocFreeFragmented(benchmark::State& state) {
  std::vector<uint32_t> memory(kHeapBytes / 4);
  Heap heap{};
  HeapInit(heap, memory.data(), kHeapBytes, nullptr);
  for (int i = 0; i < 200; ++i) HeapMalloc(heap, 64 + (i % 5) * 4);
  for (auto _ : state) {
    void* p = HeapMalloc(heap, 1000);
    benchmark::DoNotOptimize(p);
    HeapFree(heap, p);
  }
}
BENCHMARK(BM_MallocFreeFragmented);

void BM_MemSetBackBuffer(benchmark::State& state) {
  std::vector<uint8_t> buffer(kBackBuffer);
  for (auto _ : state) {
    MemSet(buffer.data(), 0, kBackBuffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBackBuffer);
}
BENCHMARK(BM_MemSetBackBuffer);

void BM_MemCopyBackBuffer(benchmark::State& state) {
  std::vector<uint8_t> from(kBackBuffer, 7), to(kBackBuffer);
  for (auto _ : state) {
    MemCopy(to.data(), from.data(), kBackBuffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBackBuffer);
}
BENCHMARK(BM_MemCopyBackBuffer);

void BM_Reciprocal(benchmark::State& state) {
  std::vector<uint32_t> table(8192);
  ReciprocalTableFill(table.data());
  ReciprocalTable = table.data();
  uint32_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Reciprocal(n));
    n = n * 1664525u + 1013904223u;
    n >>= 9;
  }
  ReciprocalTable = nullptr;
}
BENCHMARK(BM_Reciprocal);

void BM_SinCos(benchmark::State& state) {
  Angle a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sin(a) + Cos(a));
    a += 37;
  }
}
BENCHMARK(BM_SinCos);

void BM_TransformPoint(benchmark::State& state) {
  Transform t;
  TransformIdentity(t);
  TransformRotateX(t, 300);
  TransformRotateY(t, 1200);
  TransformMove(t, 10, 20, -3000);
  Vec3 p{100, -200, 300};
  for (auto _ : state) {
    TransformPoint(t, p, p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_TransformPoint);

}  // namespace

BENCHMARK_MAIN();
