// LoadTga of arbitrary bytes stored as the one file of an archive, then the
// texture loader over the same file. A refusal keeps no heap block; a
// picture has width x height indices, each the colour of its pixel, and an
// average index made the same way; FlipRows reverses its rows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/texture.h"
#include "resources/tga.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tessalo;

namespace {
uint8_t Index(uint32_t red, uint32_t green, uint32_t blue) {
  return uint8_t((red & 0xC0) | ((green >> 5) << 3) | (blue >> 5));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ArmletRuntime runtime(2 << 20);
  runtime.Reset();
  const std::vector<uint8_t> archive =
      fuzz::StoredArchive({{"Tga24/Fuzz.tga", std::vector<uint8_t>(data, data + size)}});
  runtime.UseArchive(archive.data(), archive.size());

  int32_t width = -1, height = -1;
  uint8_t* pixels = nullptr;
  uint8_t average = 0;
  if (LoadTga("tga24\\fuzz.TGA", &width, &height, &pixels, &average)) {
    fuzz::Check(width > 0 && height > 0 && pixels != nullptr, "picture");
    fuzz::Check(uint64_t(width) * uint64_t(height) * 3 + 18 <= size, "more pixels than bytes");
    // Each index from its blue, green, red bytes; the average the same way
    // from the truncated channel means.
    const int64_t count = int64_t(width) * height;
    const uint8_t* raw = data + 18;
    uint64_t sums[3] = {0, 0, 0};
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* p = raw + 3 * i;
      fuzz::Check(pixels[i] == Index(p[2], p[1], p[0]), "colour index");
      for (int c = 0; c < 3; ++c) sums[c] += p[c];
    }
    fuzz::Check(average == Index(uint32_t(sums[2] / count), uint32_t(sums[1] / count),
                                 uint32_t(sums[0] / count)),
                "average index");
    const std::vector<uint8_t> before(pixels, pixels + count);
    FlipRows(pixels, width, height);
    for (int32_t y = 0; y < height; ++y) {
      fuzz::Check(std::memcmp(pixels + int64_t(y) * width,
                              before.data() + int64_t(height - 1 - y) * width, size_t(width)) == 0,
                  "flipped row");
    }
    Free(pixels);
  }
  fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "LoadTga heap");

  TextureList list{};
  fuzz::Check(TextureListInit(list, 2) == 1, "TextureListInit");
  int32_t index = -1;
  if (TextureListLoad(list, "Tga24/Fuzz.tga", &index)) {
    fuzz::Check(index == 0 && list.count == 1, "texture index");
    const Texture& t = list.items[0];
    fuzz::Check(t.width >= 16 && t.width <= 128 && (t.width & (t.width - 1)) == 0 &&
                    t.height > 0 && (t.height & (t.height - 1)) == 0,
                "texture size");
  }
  TextureListFree(list);
  fuzz::Check(runtime.InUse() == 0 && runtime.HeapSound(), "texture list heap");
  return 0;
}
