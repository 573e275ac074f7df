/// @file
/// Textures: 8-bit colour-index images (RRGGGBBB) with power-of-two sides,
/// and the fixed-capacity list through which meshes refer to them by index.
#pragma once
#include <cstdint>

namespace tessalo {

// Texture arrays come from the armlet heap, whose blocks are 4-byte aligned
// (as on the handheld); the record is packed to that alignment so that a
// 64-bit host never reads its pointer from a misaligned slot.
#pragma pack(push, 4)
struct Texture {
  int32_t width;          ///< power of two, 16..128
  int32_t height;         ///< power of two
  uint8_t* pixels;        ///< width x height indices, row 0 first
  uint32_t uMask;         ///< (width - 1) << 16
  uint32_t vMask;         ///< (width x (height - 1)) << 16
  uint8_t drawMode;       ///< 0 opaque, 1 colour-keyed, 2+ blended
  uint8_t twoSided;
  uint8_t averageColour;  ///< 91 until the loader stores the image's average
  uint32_t nameHash;      ///< NameHash of the name it was loaded under
};
#pragma pack(pop)
static_assert(alignof(Texture) <= 4);

struct TextureList {
  Texture* items;
  int32_t count;
  int32_t capacity;
};

int TextureInit(Texture& texture, uint8_t* pixels, int32_t width, int32_t height, const char* name);
Texture& TextureSetKey(Texture& texture, uint8_t key);
int TextureListInit(TextureList& list, int32_t capacity);
void TextureListFree(TextureList& list);
Texture* TextureListFind(TextureList& list, const char* name, int32_t* indexOut);
int TextureListLoad(TextureList& list, const char* name, int32_t* indexOut);

}  // namespace tessalo
