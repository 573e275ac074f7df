// LoadTga of arbitrary bytes stored as the one file of an archive, then the
// texture loader over the same file. A refusal keeps no heap block; a
// picture has width x height indices that can be flipped and freed.
#include <cstdint>
#include <vector>

#include "engine/render/texture.h"
#include "resources/tga.h"
#include "runtime/heap.h"
#include "tests/fuzz/fuzz_support.h"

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
    // Every index is written: touching each one shows an overrun or an
    // uninitialised read under the sanitizers' eyes.
    uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t(width) * height; ++i) sum += pixels[i];
    (void)sum;
    FlipRows(pixels, width, height);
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
