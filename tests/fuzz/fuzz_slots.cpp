// The demo slots over damaged demo data: the generated data set, stored in
// an archive, with a few bytes changed near the start of its files (where
// the headers and counts are), then the menu, a tap on one slot's button and
// a few frames of that slot. Input: the slot, then groups of four bytes
// (file, offset low, offset high, XOR mask). Whatever a loader refuses, the
// slot must fail its start or run, never crash.
#include <cstdint>
#include <string>
#include <vector>

#include "demo/app.h"
#include "runtime/armlet_env.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/generators/assetgen/assets.h"

using namespace tessalo;

namespace {

struct DemoData {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

const DemoData& Data() {
  static const DemoData data = [] {
    DemoData d;
    for (const assetgen::OutputFile& f : assetgen::MakeAllFiles()) d.files.push_back({f.name, f.bytes});
    return d;
  }();
  return data;
}

// One frame the way the host runs it.
int Frame(ArmletEnv& env) {
  env.tickPrev = env.tickNow;
  env.tickNow += 40;
  env.frameMs = 40;
  const int more = AppFrame();
  env.stylusDown = env.stylusUp = env.stylusMoved = 0;
  return more;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ArmletRuntime runtime(kArmletHeapSize);
  if (size == 0) return 0;
  auto files = Data().files;
  for (size_t at = 1; at + 4 <= size; at += 4) {
    auto& bytes = files[data[at] % files.size()].second;
    if (bytes.empty()) continue;
    const size_t offset = (size_t(data[at + 1]) | size_t(data[at + 2]) << 8) % bytes.size();
    bytes[offset] ^= data[at + 3];
  }
  const std::vector<uint8_t> archive = fuzz::StoredArchive(files);

  runtime.Reset();
  runtime.UseArchive(archive.data(), archive.size());
  ArmletEnv& env = runtime.env();
  if (AppInit()) {
    const int slot = data[0] % (kSlotCount - 1);  // the key screen reads no files
    const MenuButton& b = MenuButtons()[slot];
    env.stylusX = int16_t(b.x + b.width / 2);
    env.stylusY = int16_t(b.y + b.height / 2);
    env.stylusDown = 1;
    bool more = Frame(env);
    env.stylusUp = 1;
    for (int k = 0; more && k < 4; ++k) more = Frame(env);
  }
  AppShutdown();
  return 0;
}
