// The armlet run inside a host program (armlet_sandbox.h). Host tool code: the
// armlet's start-up and g_env, host memory below 4 GiB, the standard
// library.
#include "tools/lib/sandbox/armlet_sandbox.h"

#include <algorithm>
#include <cstring>

#include "resources/resources_start.h"
#include "resources/sortz.h"
#include "runtime/standard.h"
#include "tools/lib/files/image_files.h"

using namespace tessalo;

ArmletSandbox::~ArmletSandbox() {
  if (!borrowed_) return;
  SortzClearWorkBlock();
  PakSystem() = savedPak_;
  SystemHeap() = savedHeap_;
  g_env = savedEnv_;
}

int ArmletSandbox::Start(const std::vector<uint8_t>& archive, int32_t heapBytes, bool clearHeap) {
  if (!borrowed_) {
    savedEnv_ = g_env;
    savedHeap_ = SystemHeap();
    savedPak_ = PakSystem();
    borrowed_ = true;
  }
  env_ = ArmletEnv{};
  if (frame_.data() != nullptr) env_.frameBuffer = EnvAddress(frame_.data());
  g_env = &env_;
  SortzClearWorkBlock();  // the block lent before goes with this start
  lent_.clear();
  const size_t heapSize = size_t(heapBytes > 0 ? heapBytes : 0);
  if (heap_.data() == nullptr || heap_.size() != heapSize) {
    heap_ = platform::LowBlock();
    heap_ = platform::LowBlock(heapSize);  // freshly mapped: zeroed
  } else if (clearHeap) {
    std::memset(heap_.data(), 0, heapSize);
  }
  archive_ = archive;
  if (!RuntimeStart(heap_.data(), heapBytes)) return 0;
  env_.workMemory = EnvAddress(heap_.data());
  ResourcesStart(archive_.empty() ? nullptr : archive_.data(), int32_t(archive_.size()));
  return 1;
}

void ArmletSandbox::UseArchive(const uint8_t* data, size_t size) {
  archive_.assign(data, data + size);
  archive_.shrink_to_fit();
  PakSetup(PakSystem(), &SortzSystemState(), archive_.empty() ? nullptr : archive_.data(),
           static_cast<uint32_t>(archive_.size()));
}

int ArmletSandbox::LendWorkBlock(uint32_t bytes) {
  lent_.assign(bytes, 0);
  lent_.shrink_to_fit();
  return SortzSetWorkBlock(lent_.data(), bytes);
}

uint16_t* ArmletSandbox::FrameBuffer() {
  if (frame_.data() == nullptr) frame_ = platform::LowBlock(size_t(kScreenPixels) * 2);
  if (frame_.data() == nullptr) return nullptr;
  env_.frameBuffer = EnvAddress(frame_.data());
  return reinterpret_cast<uint16_t*>(frame_.data());
}

void Rgb565ToRgb(uint16_t c, uint8_t* p) {
  p[0] = uint8_t((c >> 11) << 3 | (c >> 13));
  p[1] = uint8_t(((c >> 5) & 0x3F) << 2 | ((c >> 9) & 3));
  p[2] = uint8_t((c & 0x1F) << 3 | ((c >> 2) & 7));
}

std::vector<uint8_t> BackBufferRgb(const RenderContext& ctx) {
  std::vector<uint8_t> rgb(size_t(kScreenPixels) * 3);
  for (int32_t i = 0; i < kScreenPixels; ++i)
    Rgb565ToRgb(ctx.shadeTable[ctx.backBuffer[i] & 0x1FFF], &rgb[size_t(i) * 3]);
  return rgb;
}

int32_t ShadeFromNormal(const int16_t* n) {
  const int32_t lx = -7000, ly = 11000, lz = 9000;  // about Q14 unit length
  const int32_t d = (n[0] * lx + n[1] * ly + n[2] * lz) >> 14;
  return std::clamp<int32_t>(90 + d * 165 / 16384, 90, 255);
}

std::vector<uint8_t> SolidTga(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(width) * height * 3);
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
  return EncodeTga24(width, height, rgb);
}
