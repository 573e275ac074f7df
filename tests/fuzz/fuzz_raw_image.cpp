// armlethost's data load of an "Armlet.raw" of arbitrary bytes (and a small
// archive), against the recording platform; the image is never called. Only
// a whole image (a multiple of 4 bytes ending in a trailer that matches its
// code) loads, with its code in place, the guard after the code and the
// working memory after the guard inside the block; everything else ends in
// the start-up code of its kind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/raw_armlet.h"
#include "formats/raw_trailer.h"
#include "platform/headless/recording_platform.h"

using namespace tessalo;

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RecordingPlatform p;
  p.registry["Software\\Tessalo"] = u"\\Program Files";
  p.files["\\Program Files\\Tessalo\\Armlet.raw"] = std::vector<uint8_t>(data, data + size);
  p.files["\\Program Files\\Tessalo\\Data.pak"] = std::vector<uint8_t>(7, 0x5A);
  host::Host shell(p, host::kRawArmletProgram);
  host::BuildInstallFolder(shell);
  const int32_t code = host::LoadRawData(shell);

  uint32_t codeLength = 0, machine = 0;
  const bool whole =
      formats::CheckRawTrailer(data, size, codeLength, machine) == formats::RawTrailerCheck::kWhole;
  const int32_t expected = size == 0                       ? 11
                           : size % 4 != 0                 ? 2
                           : !whole                        ? host::kRawImageDamaged
                           : machine != formats::kHostMachine ? host::kRawImageForeign
                                                           : 0;
  Check(code == expected, "start-up code");
  Check(shell.block != nullptr, "the block is allocated for every read image");
  if (code == 0) {
    const ArmletEnv& env = *shell.env;
    const uint8_t* image = EnvPointer<uint8_t>(env.armletImage);
    Check(env.armletImage % host::kRawImageAlignment == 0, "image alignment");
    Check(std::memcmp(image, data, codeLength) == 0, "code in place");
    Check((image[codeLength] | image[codeLength + 1] | image[codeLength + 2] | image[codeLength + 3]) == 0,
          "guard");
    Check(env.workMemory == env.armletImage + codeLength + 4, "working memory after the guard");
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(shell.block) + shell.blockSize;
    Check(env.workMemory + uint64_t{kArmletHeapSize} <= blockEnd, "the heap fits the block");
    Check(env.firstCall == 1 && env.pakSize == 7, "fields");
  }
  host::ReleaseVirtualBlock(shell);
  return 0;
}
