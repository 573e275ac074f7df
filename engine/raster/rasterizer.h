// Private to the engine: the rasterizer's working record, the sort of
// deferred triangles and the near-plane clipping, behind the render floor's
// drawing entry points. The render context holds the record in its
// RasterizerSpace and copies into it the switches the rasterizer reads
// (RasterSettings) whenever it reaches it (RasterizerOf, render_internal.h);
// nothing here reads the context itself.
//
// The rasterizer is the only code that writes the pixels of triangles and
// lines into the 240 x 320 back buffer (sprites, text and single pixels are
// the render floor's 2D drawing).
//
// Contract:
// - Fill rule: rows top.y <= y < bottom.y; columns floor(left) <= x < floor(right).
//   Vertex coordinates are whole pixels; no sub-pixel or half-pixel offset.
// - No code here writes outside the back buffer, whatever the vertices.
// - Depth test: a pixel is written when its 32-bit depth accumulator (inverse
//   depth in the upper half, a fraction below) is greater, unsigned, than the
//   whole stored PackedPixel word.
// - Depths index the 8192-entry ReciprocalTable: a triangle or line with a
//   depth of 8192 or more (taken unsigned) draws nothing.
// - Written shade levels are always 0..31, whatever rounding does to the
//   shade accumulator, so the present never reads past the shade table.
#pragma once
#include <cstdint>

#include "engine/raster/raster.h"

namespace tessalo {

struct ViewVertex;

struct SortBucket {
  uint16_t head;  // halfword offset of the first item, 0 = empty
  uint16_t tail;  // halfword offset of the last item
};

// A surface is a colour index when <= 255, otherwise a Texture pointer.
using Surface = uintptr_t;
inline Surface TextureSurface(const Texture* t) { return reinterpret_cast<uintptr_t>(t); }

// A deferred triangle in the sort buffer: a 32-bit surface reference (the
// colour index, or 256 + the texture's slot in sortTextures), three
// vertices of six halfwords (x, y, depth, shade, u, v) and a 32-bit link:
// 22 halfwords on every host, whatever a pointer's width. Items sit at
// halfword offsets 4 + k x kSortItemHalfwords; bucket heads and tails are
// 16 bits wide, so every item offset stays below 65536 and the buffer holds
// at most kMaxSortedTriangles (2979) items.
constexpr int32_t kSortItemHalfwords = 2 + 18 + 2;
static_assert(kMaxSortedTriangles == (65535 - 4) / kSortItemHalfwords + 1);
// Distinct textures the deferred triangles of one sort may use: each item
// brings at most one new one, so a table as long as the largest buffer can
// never run out before the buffer does.
constexpr int32_t kSortTextures = kMaxSortedTriangles;

// What the rasterizer reads of its context's switches, copied from the
// context before each drawing call (so a switch set at any time applies from
// the next call on).
struct RasterSettings {
  int32_t near;                  // view z of the near limit: clipped vertices get depth -near
  int32_t perspectiveThreshold;  // the inverse-depth step beyond which perspective applies
  uint8_t wireframe;             // 1: triangles as outlines
  uint8_t perspectiveTexturing;  // 1: perspective-correct texturing past the threshold
  uint8_t minTexturedArea;       // textured triangles of less doubled area take the average colour
  uint8_t lineColour;            // lines and outlines: colour index
  uint8_t lineShade;             // lines and outlines: shade 0..255
};

// One edge of the triangle being walked: its x and x step (16 fraction bits)
// and the accumulators and steps of the quantities interpolated down it.
struct Edge {
  int32_t xFixed16;
  int32_t xStep16;
  int32_t acc[4];
  int32_t step[4];
};

// The three edges of the triangle being walked, set up by its walker and
// read by the row loop.
struct Edges {
  Edge longEdge;  // top to bottom
  Edge upper;     // top to mid
  Edge lower;     // mid to bottom
};

struct Rasterizer {
  SortBucket buckets[256];   // transparent-triangle sort, index 0 nearest
  uint16_t* sortBuffer;      // SortedTriangle items, halfword offsets
  int32_t sortCapacity;      // in halfwords; 0 = no buffer
  int32_t sortUsed;          // offset of the next free item; 4 = empty
  const Texture* sortTextures[kSortTextures];  // the textures the items refer to
  int32_t sortTextureCount;
  ViewVertex* vertexStore;   // mesh pipeline's transformed vertices
  int32_t vertexCapacity;
  RasterSettings settings;   // the context's switches, as of this call
  uint32_t* backBuffer;      // 240 x 320 PackedPixel words
  // 1: long spans take the AVX2 groups. Set at context creation where the
  // processor and its system have AVX2 (x86-64 only); 0 keeps the SSE2 or
  // portable groups, which write the same pixels.
  int32_t avx2;

  // Span record: edge walkers write it, span fillers read it.
  int32_t spanY;
  int32_t spanU;
  int32_t spanV;
  uint32_t spanDepth;        // inverse depth << 13
  int32_t spanXStart;
  int32_t spanShade;         // intensity << 12
  int32_t spanXEnd;
  int32_t stepDepth;
  int32_t stepU;
  int32_t stepV;
  int32_t stepShade;

  // Current texture.
  int32_t texMode;
  const uint8_t* texPixels;
  uint32_t texUMask;
  uint32_t texVMask;

  // Current triangle. The two x differences are not neighbours: GCC would
  // then work them out as one vector and take them apart again for the area.
  int32_t dyLong;
  int32_t dyUpper;
  int32_t dxLong;
  int32_t invArea;
  int32_t dxUpper;
  int32_t invDepthTop;
  int32_t dInvDepthLong;
  int32_t dInvDepthUpper;
  // In the record rather than in the walker's frame, so that the walker
  // hands its row loop no pointer and reaches it by a tail call.
  Edges edges;
};

// The second triangle made by ClipNearTwoInside.
struct ClipExtraTriangle {
  ScreenVertex* b;
  ScreenVertex vertex;
  ScreenVertex* c;
};

void RasterizeTriangle(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                       const ScreenVertex* c, Surface surface, int32_t alpha);
void ResetSortBuffer(Rasterizer& r);
void DeferTriangle(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                   const ScreenVertex* c, Surface surface);
void DrawSortedTriangles(Rasterizer& r);

void RasterizeLine(Rasterizer& r, int32_t x0, int32_t y0, int32_t depth0, int32_t x1,
                   int32_t y1, int32_t depth1);
void RasterizeTriangleOutline(Rasterizer& r, const ScreenVertex* a, const ScreenVertex* b,
                              const ScreenVertex* c);

// Whether this processor can run the rasterizer's AVX2 groups: always false
// but on x86-64 processors whose system saves the AVX state.
bool RasterAvx2Available();

void ClipNearOneInside(Rasterizer& r, ScreenVertex* a, ScreenVertex* b, ScreenVertex* c,
                       int32_t nearScale);
void ClipNearTwoInside(Rasterizer& r, ScreenVertex* a, ScreenVertex* b, ScreenVertex* c,
                       ClipExtraTriangle* extra, int32_t nearScale);

}  // namespace tessalo
