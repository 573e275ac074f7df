// Loading a texture into a list from a TGA image of the archive. Kept apart
// from the list itself, which needs no image loader.
#include "engine/render/texture.h"

#include "resources/tga.h"
#include "runtime/heap.h"

namespace tessalo {

int TextureListLoad(TextureList& list, const char* name, int32_t* indexOut) {
  int32_t index = 0;
  if (TextureListFind(list, name, &index) != nullptr) {
    if (indexOut != nullptr) *indexOut = index;
    return 1;
  }
  if (list.count >= list.capacity) return 0;
  int32_t width = 0, height = 0;
  uint8_t* pixels = nullptr;
  uint8_t average = 0;
  if (!LoadTga(name, &width, &height, &pixels, &average)) return 0;
  Texture& texture = list.items[list.count];
  if (!TextureInit(texture, pixels, width, height, name)) {
    // The list frees only the pixels of the textures it counts.
    Free(pixels);
    texture.pixels = nullptr;
    return 0;
  }
  texture.averageColour = average;
  if (indexOut != nullptr) *indexOut = list.count;
  list.count += 1;
  return 1;
}

}  // namespace tessalo
