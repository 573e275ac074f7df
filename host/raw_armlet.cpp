// armlethost's program (raw_armlet.h): "Armlet.raw" loaded into the data
// block and entered at its first byte. Host shell: the standard library and
// the platform layer's memory; the armlet only through ArmletEnv and the
// image's entry.
#include "host/raw_armlet.h"

#include <cstdio>
#include <cstring>

#include "host/raw_trailer.h"
#include "host/report.h"

using namespace tessalo;

namespace host {

using namespace platform;

namespace {

constexpr long kSeekSet = 0, kSeekEnd = 2;
constexpr int32_t kGuardBytes = 4;
// The image's own data (tables, vector constants) is laid out for a start on
// a 64-byte boundary, as the image build checks; a start on a mere 4-byte
// boundary would fault on the first aligned vector load. The padding before
// ArmletEnv therefore reaches the next address that puts the image on such a
// boundary (up to 63 bytes instead of up to 3), and the block is that much
// larger. The armlet never sees the padding.
constexpr uintptr_t kImageAlignment = kRawImageAlignment;
constexpr int32_t kAlignmentExtra = static_cast<int32_t>(kImageAlignment) - 4;
constexpr int32_t kNoMemory = 1, kMisaligned = 2, kNoImage = 11, kNoPak = 12;
constexpr int32_t kDamagedImage = kRawImageDamaged;

// The length of an open file; the position is back at the start. -1 when
// the file cannot tell.
long FileLength(Platform& p, File file) {
  if (p.FileSeek(file, 0, kSeekEnd) != 0) return -1;
  const long length = p.FileTell(file);
  if (p.FileSeek(file, 0, kSeekSet) != 0) return -1;
  return length;
}

void Tell(const char* what) { std::fprintf(stderr, "Tessalo host: %s\n", what); }

}  // namespace

const char* RawHostErrorText(int32_t code) {
  switch (code) {
    case 1: return "failed to allocate application memory";
    case 2: return "A 32 bit ptr is not 4 bytes aligned";
    case kRawImageDamaged: return "Damaged raw file in ";
    case 4: return "Cannot create application window";
    case 10: return "Armlet requested an invalid window size";
    case 11: return "Failed to load raw file in ";
    case 12: return "Failed to load pak file in ";
    default: return "Undefined error";
  }
}

int32_t LoadRawData(Host& host) {
  Platform& p = host.platform;
  File image = OpenInstallFile(host, u"Armlet.raw", "rb");
  if (image == nullptr) return kNoImage;
  File pak = OpenInstallFile(host, u"Data.pak", "rb");
  if (pak == nullptr) {
    p.FileClose(image);
    return kNoPak;
  }
  const long imageLength = FileLength(p, image);
  const long pakLength = FileLength(p, pak);
  const auto closeBoth = [&](int32_t code) {
    p.FileClose(image);
    p.FileClose(pak);
    return code;
  };
  if (imageLength < 0) return closeBoth(kNoImage);
  if (pakLength < 0) return closeBoth(kNoPak);
  // Every address in the block is a 32-bit field and pakSize is a signed
  // 32-bit length: a block that cannot be described there cannot be held.
  constexpr long kExtra = long{kDataBlockExtra} + kAlignmentExtra;
  if (imageLength > INT32_MAX - kExtra || pakLength > INT32_MAX - kExtra - imageLength) {
    return closeBoth(kNoMemory);
  }
  const size_t size = static_cast<size_t>(pakLength) + static_cast<size_t>(imageLength) +
                      static_cast<size_t>(kExtra);
  void* block = p.VirtualAlloc(size);
  if (block != nullptr && !FitsAddressField(block, size)) {
    Tell("the data block does not lie below 4 GiB");
    p.VirtualFree(block);
    block = nullptr;
  }
  if (block == nullptr) return closeBoth(kNoMemory);
  host.block = block;
  host.blockSize = size;

  uint8_t* const start = static_cast<uint8_t*>(block);
  if (pakLength != 0 && p.FileRead(start, static_cast<size_t>(pakLength), 1, pak) != 1) {
    return closeBoth(kNoPak);
  }
  const uintptr_t imageAt =
      (reinterpret_cast<uintptr_t>(start + pakLength) + sizeof(ArmletEnv) + kImageAlignment - 1) &
      ~(kImageAlignment - 1);
  ArmletEnv* env = PlaceArmletEnv(reinterpret_cast<void*>(imageAt - sizeof(ArmletEnv)));
  uint8_t* const code = reinterpret_cast<uint8_t*>(env) + sizeof(ArmletEnv);
  env->armletImage = EnvAddress(code);
  if (pakLength != 0) {
    env->pakData = EnvAddress(start);
    env->pakSize = static_cast<int32_t>(pakLength);
  }
  // An empty image delivers no item and is refused like an unreadable one:
  // there would be no instruction at the entry.
  if (p.FileRead(code, static_cast<size_t>(imageLength), 1, image) != 1) return closeBoth(kNoImage);
  closeBoth(0);
  if (imageLength % 4 != 0) return kMisaligned;
  // Nothing runs unless the file is the whole image its trailer describes:
  // a truncated, zeroed or foreign file would otherwise crash at its first
  // instruction without a word. The trailer is not part of the code; the
  // guard and the working memory follow the code.
  uint32_t codeLength = 0;
  const RawTrailerCheck check = CheckRawTrailer(code, static_cast<size_t>(imageLength), codeLength);
  if (check != RawTrailerCheck::kWhole) {
    std::fprintf(stderr, "Tessalo host: Armlet.raw is damaged: %s\n", RawTrailerCheckText(check));
    return kDamagedImage;
  }
  // The instructions arrived as data: on ARM the instruction side must be
  // told before they run (nothing to do on x86-64).
  __builtin___clear_cache(reinterpret_cast<char*>(code), reinterpret_cast<char*>(code + codeLength));
  uint8_t* const guard = code + codeLength;
  std::memset(guard, 0, kGuardBytes);
  uint8_t* const work = guard + kGuardBytes;
  env->firstCall = 1;
  env->workMemory = EnvAddress(work);
  env->hostWord36 = 64;
  host.env = env;
  return 0;
}

int32_t CallImageEntry(uintptr_t entry, ArmletEnv* env) {
  using Entry = int32_t (*)(uintptr_t image, ArmletEnv* env);
  return reinterpret_cast<Entry>(entry)(entry, env);
}

void CallRawArmlet(Host& host) { CallImageEntry(host.env->armletImage, host.env); }

void ReleaseVirtualBlock(Host& host) {
  host.platform.VirtualFree(host.block);
  host.block = nullptr;
  host.env = nullptr;
}

const HostProgram kRawArmletProgram = {LoadRawData, CallRawArmlet, ReleaseVirtualBlock,
                                       RawHostErrorText, {kNoImage, kNoPak, kDamagedImage}};

}  // namespace host
