// Arbitrary bytes through the host encoder and the archive builder, then
// back through the armlet's decoder and archive reader (what `pak cat`
// does): the same bytes must come back. The first input byte picks the
// options (block capacity, last-byte coding, archive mode, chunk size), the
// rest is the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/sortz.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/lib/pak/pak_armlet.h"
#include "tools/lib/pak/pak_writer.h"
#include "tools/lib/sortz/sortz_encoder.h"

using namespace tessalo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ArmletRuntime runtime(8 << 20);
  if (size == 0 || size > 65537) return 0;
  const uint8_t options = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);

  // The stream alone.
  if (!bytes.empty()) {
    SortzEncodeOptions o;
    o.capacity = (options & 3) == 0 ? 0 : uint32_t(bytes.size()) + (options & 3) * 97;
    o.lastByteSum = (options & 4) != 0 && bytes.size() >= 2;
    std::vector<uint8_t> stream = SortzEncode(bytes.data(), bytes.size(), o);
    fuzz::Check(!stream.empty(), "encoder refused a block it should take");
    stream.shrink_to_fit();
    runtime.Reset();
    if (options & 8) runtime.LendWorkBlock(307200);
    uint8_t* out = nullptr;
    const uint32_t n = SortzDecodeSized(SortzSystemState(), stream.data(),
                                        uint32_t(stream.size()), &out);
    fuzz::Check(n == bytes.size() && out != nullptr, "stream does not decode");
    fuzz::Check(std::memcmp(out, bytes.data(), n) == 0, "stream decodes to other bytes");
    Free(out);
  }

  // The same bytes as a file of an archive.
  static const PakMode kModes[4] = {PakMode::kCompress, PakMode::kAuto, PakMode::kStore,
                                    PakMode::kCompress};
  static const uint32_t kBlocks[4] = {0, 61, 700, 4096};
  const PakMode mode = kModes[(options >> 4) & 3];
  const uint32_t block = kBlocks[(options >> 6) & 3];
  const PakBuildResult built =
      PakBuild({{"Fuzz/Dir", "File.bin", bytes}, {"", "Other", {1, 2, 3}}}, mode, block);
  fuzz::Check(built.error.empty(), "pak build refused the file");
  const PakArmletRead read = PakReadThroughArmlet(built.archive, "FUZZ/dir\\file.BIN");
  fuzz::Check(read.ok, "pak cat failed");
  fuzz::Check(read.bytes == bytes, "pak cat gave other bytes");
  return 0;
}
