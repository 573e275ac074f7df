// Textures: 8-bit colour-index images with power-of-two sides, and the
// fixed-capacity list that meshes index. A texture's name hash lets the list
// find an image again, so that one file is loaded once.
#include "engine/render/texture.h"

#include "engine/math/fixed_math.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr uint8_t kDefaultAverageColour = 91;

bool PowerOfTwo(int32_t n) { return n == (1 << Log2(n)); }

}  // namespace

int TextureInit(Texture& texture, uint8_t* pixels, int32_t width, int32_t height,
                const char* name) {
  texture.width = width;
  texture.height = height;
  texture.pixels = pixels;
  texture.uMask = (static_cast<uint32_t>(width) - 1u) << 16;
  texture.vMask = (static_cast<uint32_t>(width) * (static_cast<uint32_t>(height) - 1u)) << 16;
  texture.drawMode = 0;
  texture.twoSided = 0;
  texture.averageColour = kDefaultAverageColour;
  texture.nameHash = NameHash(name);
  if (width < 16 || width > 128) return 0;
  return PowerOfTwo(width) && PowerOfTwo(height) ? 1 : 0;
}

// Colour index key becomes the transparent texel 0; texels that were 0 move
// to 1 so that they stay visible.
Texture& TextureSetKey(Texture& texture, uint8_t key) {
  if (key == 0) return texture;
  uint8_t* p = texture.pixels;
  uint8_t* const end = p + texture.width * texture.height;
  for (; p != end; ++p) {
    if (*p == key) {
      *p = 0;
    } else if (*p == 0) {
      *p = 1;
    }
  }
  return texture;
}

int TextureListInit(TextureList& list, int32_t capacity) {
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
  const int32_t maxCapacity = 0x7FFFFFFF / static_cast<int32_t>(sizeof(Texture));
  if (capacity < 0 || capacity > maxCapacity) return 0;
  if (capacity == 0) return 1;  // an empty list, always full
  const int32_t bytes = capacity * static_cast<int32_t>(sizeof(Texture));
  list.items = static_cast<Texture*>(Malloc(bytes));
  if (list.items == nullptr) return 0;
  MemSet(list.items, 0, bytes);
  list.capacity = capacity;
  return 1;
}

void TextureListFree(TextureList& list) {
  for (int32_t i = 0; i < list.count; ++i) Free(list.items[i].pixels);
  Free(list.items);
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
}

Texture* TextureListFind(TextureList& list, const char* name, int32_t* indexOut) {
  const uint32_t hash = NameHash(name);
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.items[i].nameHash == hash) {
      if (indexOut != nullptr) *indexOut = i;
      return &list.items[i];
    }
  }
  return nullptr;
}

}  // namespace tessalo
