/// @file
/// What an application reads of the rasterizer: the projected vertex that
/// the triangle entry points take and its ClipCode bits, the texture image
/// that textured triangles and sprites map, and the limit of the
/// deferred-triangle sort. The rasterizer itself (its record, edge walkers,
/// span fillers, sort and clipping) is private to the engine.
#pragma once
#include <cstdint>

namespace tessalo {

/// ClipCode bits.
enum : int32_t {
  kClipBottom = 1,
  kClipTop = 2,
  kClipLeft = 4,
  kClipRight = 8,
  kClipFar = 16,
  kClipNear = 32,
};

/// A projected vertex as the rasterizer reads it.
struct ScreenVertex {
  int32_t x;         ///< screen column, whole pixels (any value)
  int32_t y;         ///< screen row, whole pixels (any value)
  int32_t depth;     ///< -view z, index into ReciprocalTable (64..4095)
  int32_t clipCode;  ///< ClipCode bits
  int32_t shade;     ///< light intensity 0..255
  int32_t u;         ///< 256 = one texture width; wraps
  int32_t v;         ///< 256 = one texture height; wraps
};

/// The most deferred (transparent) triangles one sort holds: the most that
/// SetRenderBuffers accepts as maxSorted.
constexpr int32_t kMaxSortedTriangles = 2979;

// Texture arrays come from the armlet heap, whose blocks are 4-byte aligned
// (as on the handheld); the record is packed to that alignment so that a
// 64-bit host never reads its pointer from a misaligned slot.
#pragma pack(push, 4)
/// An image of palette indices (RRGGGBBB) for textured triangles and sprites.
struct Texture {
  int32_t width;          ///< power of two, 16..128
  int32_t height;         ///< power of two
  uint8_t* pixels;        ///< width x height indices, row 0 first
  uint32_t uMask;         ///< (width - 1) << 16
  uint32_t vMask;         ///< (width x (height - 1)) << 16
  uint8_t drawMode;       ///< 0 opaque, 1 colour-keyed, 2+ blended
  uint8_t twoSided;       ///< 1: meshes draw its faces from both sides
  uint8_t averageColour;  ///< 91 until the loader stores the image's average
  uint32_t nameHash;      ///< NameHash of the name it was loaded under
};
#pragma pack(pop)
static_assert(alignof(Texture) <= 4);

}  // namespace tessalo
