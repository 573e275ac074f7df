/// @file
/// Textures: 8-bit colour-index images (RRGGGBBB) with power-of-two sides
/// (the Texture record itself is the rasterizer's, in raster.h), and the
/// fixed-capacity list through which meshes refer to them by index.
#pragma once
#include <cstdint>

#include "engine/raster/raster.h"

namespace tessalo {

/// Textures loaded by name, each once; the list owns their pixels.
struct TextureList {
  Texture* items;    ///< heap array of capacity textures
  int32_t count;     ///< textures loaded
  int32_t capacity;  ///< the most it holds
};

/// Fills `texture` over caller-owned `pixels` (width x height indices) under
/// `name`'s hash, opaque. Returns 1, or 0 when width is not a power of two
/// in 16..128 or height not a power of two (the fields are set all the same).
int TextureInit(Texture& texture, uint8_t* pixels, int32_t width, int32_t height, const char* name);
/// Makes colour `key` the transparent texel 0 (texels that were 0 become 1);
/// key 0 changes nothing. Set drawMode 1 to draw it keyed. Returns `texture`.
Texture& TextureSetKey(Texture& texture, uint8_t key);
/// An empty list with room for `capacity` textures, from the heap. Returns
/// 1, or 0 when the heap is full or capacity is negative. Free with
/// TextureListFree.
int TextureListInit(TextureList& list, int32_t capacity);
/// Frees every texture's pixels and the array; the list is empty afterwards.
void TextureListFree(TextureList& list);
/// The texture loaded under `name`, and its index in *indexOut when not
/// null; null when there is none.
Texture* TextureListFind(TextureList& list, const char* name, int32_t* indexOut);
/// Loads the TGA `name` from the archive into the list, unless it is there
/// already; its index goes to *indexOut when not null. Returns 1, or 0 when
/// the list is full, the file cannot be read or its size is refused.
int TextureListLoad(TextureList& list, const char* name, int32_t* indexOut);

}  // namespace tessalo
