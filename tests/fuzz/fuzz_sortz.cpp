// A Sortz stream of arbitrary bytes, decoded twice: into a buffer the
// decoder allocates (work area on the heap), and into a caller's buffer of
// exactly the decoded length the header announces (work area lent). Either
// the result is the announced length with the status clear, or 0 with
// status 1 or 2 and every heap block given back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/sortz.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tessalo;

namespace {

constexpr uint32_t kLentBlock = 307200;  // the render context's back buffer
constexpr uint32_t kLargestCallerBuffer = 1u << 18;

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void CheckOutcome(uint32_t result, uint32_t announced, const char* variant) {
  const int32_t status = SortzStatus(SortzSystemState());
  if (result == 0) {
    fuzz::Check(status == kSortzNoMemory || status == kSortzBadData, variant);
  } else {
    fuzz::Check(result == announced && status == kSortzOk, variant);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The device's heap: it bounds the blocks a stream can ask for.
  static fuzz::ArmletRuntime runtime(kArmletHeapSize);
  // The stream gets a copy of its own, so that reading one byte beyond it
  // is seen.
  std::vector<uint8_t> stream(data, data + size);
  stream.shrink_to_fit();
  const uint32_t available = static_cast<uint32_t>(size);
  const uint32_t announced = size >= 14 ? Read32(stream.data() + 10) : 0;

  runtime.Reset();
  uint8_t* allocated = nullptr;
  const uint32_t first = SortzDecodeSized(SortzSystemState(), stream.data(), available, &allocated);
  CheckOutcome(first, announced, "decoder-allocated output");
  std::vector<uint8_t> firstBytes;
  if (first != 0) {
    fuzz::Check(allocated != nullptr, "decoder-allocated output: no buffer");
    firstBytes.assign(allocated, allocated + first);
    Free(allocated);
  } else {
    fuzz::Check(allocated == nullptr, "failed decode handed out a buffer");
  }
  fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "decoder-allocated output: heap");

  if (announced >= 1 && announced <= kLargestCallerBuffer) {
    runtime.Reset();
    runtime.LendWorkBlock(kLentBlock);
    std::vector<uint8_t> buffer(announced);
    buffer.shrink_to_fit();
    uint8_t* out = buffer.data();
    const uint32_t second = SortzDecodeSized(SortzSystemState(), stream.data(), available, &out);
    CheckOutcome(second, announced, "caller's output");
    fuzz::Check(out == buffer.data(), "caller's buffer replaced");
    fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "caller's output: heap");
    if (first != 0 && second != 0) {
      fuzz::Check(std::memcmp(firstBytes.data(), buffer.data(), first) == 0,
                  "the two decodes disagree");
    }
  }
  return 0;
}
