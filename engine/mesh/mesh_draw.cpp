// Turns a mesh into screen triangles as seen by the context's camera: every
// vertex is transformed and projected once into the rasterizer's vertex
// store, then the faces are walked run by run (one texture set-up per run),
// rejected against the view, culled, clipped at the near limit and handed to
// the rasterizer or, for blended textures with sorting on, to the depth sort.
#include "engine/mesh/mesh.h"

#include <cstddef>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>  // compiler intrinsics, no library code
#endif

#include "engine/math/transform.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"

namespace tessalo {

namespace {

// The face loop's out-of-line drawing is compiled as written: GCC would
// otherwise replace the corner references by the values it loads through
// them and pass those on the stack (its interprocedural scalar replacement),
// and gather the corners' shades and coordinates from scalar loads into
// vectors, which takes more instructions than the plain stores.
#if defined(__GNUC__) && !defined(__clang__)
#define TESSALO_CALLED_AS_WRITTEN __attribute__((noipa, optimize("no-tree-slp-vectorize")))
#else
#define TESSALO_CALLED_AS_WRITTEN __attribute__((noinline))
#endif

struct RunSetup {
  Surface surface;
  int32_t blend;
  bool defer;
  bool cull;
  bool texturing;
};

// Twice the signed screen area; negative for the front faces of a mesh.
// Computed in 64 bits so that far-off-screen corners cannot flip its sign.
inline int64_t ScreenArea(const ScreenVertex& p, const ScreenVertex& q, const ScreenVertex& r) {
  const int64_t px = p.x, py = p.y;
  return (r.y - py) * (q.x - px) - (q.y - py) * (r.x - px);
}

inline bool Visible(const RunSetup& run, int64_t area) { return FacingDrawn(area, run.cull); }

inline void Emit(Rasterizer& r, const RunSetup& run, const ScreenVertex* a, const ScreenVertex* b,
                 const ScreenVertex* c) {
  if (run.defer)
    DeferTriangle(r, a, b, c, run.surface);
  else
    RasterizeTriangle(r, a, b, c, run.surface, run.blend);
}

// A triangle left by a near clipper: rejected when its corners share an
// outside bit, then back-face tested on its screen coordinates.
inline void EmitClipped(Rasterizer& r, const RunSetup& run, const ScreenVertex* a,
                        const ScreenVertex* b, const ScreenVertex* c) {
  if (a->clipCode & b->clipCode & c->clipCode) return;
  if (!Visible(run, ScreenArea(*a, *b, *c))) return;
  Emit(r, run, a, b, c);
}

// Clips a face with one or two corners in front of the near limit. The
// corners arrive with screen coordinates; the clippers want view x and y.
void ClipAndEmit(Rasterizer& r, const RunSetup& run, const ViewVertex* const w[3], ScreenVertex sv[3],
                 int32_t nearScale) {
  int inside = 0;
  for (int k = 0; k < 3; ++k) {
    sv[k].x = w[k]->x;
    sv[k].y = w[k]->y;
    if (!(w[k]->clipCode & kClipNear)) inside |= 1 << k;
  }
  // Inside corners first, rotated so that the winding is kept: the first
  // corner of each rotation, indexed by the inside-corner mask.
  static constexpr int8_t kFirst[8] = {-1, 0, 1, 0, 2, 2, 1, -1};
  if (kFirst[inside] < 0) return;
  const int first = kFirst[inside];
  ScreenVertex* a = &sv[first];
  ScreenVertex* b = &sv[(first + 1) % 3];
  ScreenVertex* c = &sv[(first + 2) % 3];
  ClipExtraTriangle extra;
  extra.b = nullptr;
  if (inside == 3 || inside == 5 || inside == 6)
    ClipNearTwoInside(r, a, b, c, &extra, nearScale);
  else
    ClipNearOneInside(r, a, b, c, nearScale);
  for (int k = 0; k < 3; ++k) {
    if (inside & (1 << k)) {
      sv[k].x = w[k]->screenX;
      sv[k].y = w[k]->screenY;
    }
  }
  EmitClipped(r, run, a, b, c);
  if (extra.b != nullptr) EmitClipped(r, run, extra.b, &extra.vertex, extra.c);
}

// The store keeps 16 bits per value; a value beyond them (a vertex far
// behind the camera, a corner projected far off screen) saturates instead of
// wrapping, so that it keeps its sign for the clippers and the area test.
inline int16_t Saturate16(int32_t v) {
  return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// The store entry of a view point outside the common case: in front of the
// near limit (its ClipCode), beyond the far limit, projected off the screen
// or with a view x or y past 16 bits. The point comes as view x, y and
// depth (-view z, wrapped as the 32-bit negation).
__attribute__((noinline)) void StoreOutsideVertex(const RenderContext& ctx, int32_t x, int32_t y,
                                                  int32_t depth, ViewVertex& out) {
  const Vec3 p{x, y, SubWrap(0, depth)};
  int32_t code, sx = 0, sy = 0;
  if (p.z > ctx.near) {
    code = ClipCode(ctx, p);
  } else if (p.z < ctx.far) {
    code = kClipFar;
  } else {
    // The projection of ProjectPoint, for a point between the limits.
    const int32_t scale = ProjectionScale(ctx.focalLength, ReciprocalTable, depth);
    code = ProjectOntoScreen(p, scale, sx, sy);
  }
  out.x = Saturate16(x);
  out.y = Saturate16(y);
  out.depth = Saturate16(depth);
  out.clipCode = int16_t(code);
  out.screenX = Saturate16(sx);
  out.screenY = Saturate16(sy);
}

// What the vertex pass reads of the context for every vertex: the depth
// range as the nearest depth and the span of depths beyond it.
struct Projection {
  uint32_t nearDepth, depthSpan;
  int32_t focal;
  const uint32_t* reciprocal;
};

// The store entry of the view point (x, y, -depth). The common case is
// written here: between the limits and projected onto the screen, where the
// clip code is 0 (the screen edge tests of ProjectOntoScreen, as two
// unsigned comparisons) and the depth and screen position fit the store.
// writeHead(out) stores x, y, depth and the clip code 0; when it saturates
// x and y itself (kHeadSaturates), a view x or y past 16 bits needs no test.
template <bool kHeadSaturates, class WriteHead>
inline void StoreVertex(const RenderContext& ctx, const Projection& pr, int32_t x, int32_t y,
                        int32_t depth, ViewVertex& out, WriteHead writeHead) {
  if (uint32_t(depth) - pr.nearDepth <= pr.depthSpan) {
    const int32_t scale = ProjectionScale(pr.focal, pr.reciprocal, depth);
    const int32_t sx = (MulWrap(x, scale) >> 16) + 120;
    const int32_t sy = 160 - (MulWrap(y, scale) >> 16);
    if (uint32_t(sx) < uint32_t(kScreenWidth) && uint32_t(sy) < uint32_t(kScreenHeight) &&
        (kHeadSaturates || ((uint32_t(x) + 0x8000u) | (uint32_t(y) + 0x8000u)) < 0x10000u)) {
      writeHead(out);
      out.screenX = int16_t(sx);
      out.screenY = int16_t(sy);
      return;
    }
  }
  StoreOutsideVertex(ctx, x, y, depth, out);
}

// Transforms and projects every vertex into the store.
__attribute__((noinline)) void VertexPass(const RenderContext& ctx, const Mesh& mesh,
                                          ViewVertex* out) {
  const Transform& camera = *ctx.camera;
  // near and far are view z: depths -near .. -far lie between the limits.
  const Projection pr{0u - uint32_t(ctx.near), uint32_t(ctx.near) - uint32_t(ctx.far),
                      ctx.focalLength, ReciprocalTable};
  const int16_t* v = mesh.vertices;
  const int32_t stride = mesh.vertexStride;
  const int16_t* const end = v + mesh.vertexCount * stride;
  const int32_t* m = camera.m;
  const int32_t m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5];
  const int32_t m6 = m[6], m7 = m[7], m8 = m[8], tx = camera.tx, ty = camera.ty, tz = camera.tz;
  // TransformPoint, written out so that the camera stays in registers; the
  // depth is -view z.
  auto transform = [&](const int16_t* p, int32_t& px, int32_t& py, int32_t& depth) {
    const int32_t x = p[0], y = p[1], z = p[2];
    px = AddWrap(tx, AddWrap(AddWrap(MulWrap(x, m0), MulWrap(y, m3)), MulWrap(z, m6)) >> 14);
    py = AddWrap(ty, AddWrap(AddWrap(MulWrap(x, m1), MulWrap(y, m4)), MulWrap(z, m7)) >> 14);
    depth = SubWrap(0, AddWrap(tz, AddWrap(AddWrap(MulWrap(x, m2), MulWrap(y, m5)), MulWrap(z, m8)) >> 14));
  };
  if (ctx.far > ctx.near) {
    // Limits set by hand the wrong way round (far in front of near): no
    // depth lies between them, and StoreVertex's range test would take
    // nearly every depth, past the reciprocal table's end.
    for (; v != end; v += stride, ++out) {
      int32_t px, py, depth;
      transform(v, px, py, depth);
      StoreOutsideVertex(ctx, px, py, depth, *out);
    }
    return;
  }
#if defined(__SSE2__) && defined(__x86_64__)
  // A camera whose nine entries fit 16 bits (every rotation in Q14 does)
  // transforms a vertex with two pmaddwd: each lane the sum of two 16 x 16
  // products, which wraps as the 32-bit products and sums do. The z lane
  // comes out negated, as the depth: -((s >> 14) + tz) is (~s >> 14) + 1 - tz.
  // packssdw then saturates x, y and depth to the store's halfwords at once.
  auto fits16 = [](int32_t e) { return e >= -32768 && e <= 32767; };
  if (fits16(m0) && fits16(m1) && fits16(m2) && fits16(m3) && fits16(m4) && fits16(m5) &&
      fits16(m6) && fits16(m7) && fits16(m8)) {
    const __m128i mxy = _mm_setr_epi16(int16_t(m0), int16_t(m3), int16_t(m1), int16_t(m4),
                                       int16_t(m2), int16_t(m5), 0, 0);
    const __m128i mz = _mm_setr_epi16(int16_t(m6), 0, int16_t(m7), 0, int16_t(m8), 0, 0, 0);
    const __m128i flipZ = _mm_setr_epi32(0, 0, -1, 0);
    const __m128i t = _mm_setr_epi32(tx, ty, SubWrap(1, tz), 0);
    for (; v != end; v += stride, ++out) {
      const uint32_t xy = uint32_t(uint16_t(v[0])) | uint32_t(uint16_t(v[1])) << 16;
      const __m128i a = _mm_shuffle_epi32(_mm_cvtsi32_si128(int32_t(xy)), 0);
      const __m128i c = _mm_shuffle_epi32(_mm_cvtsi32_si128(uint16_t(v[2])), 0);
      __m128i q = _mm_add_epi32(_mm_madd_epi16(a, mxy), _mm_madd_epi16(c, mz));
      q = _mm_add_epi32(_mm_srai_epi32(_mm_xor_si128(q, flipZ), 14), t);
      StoreVertex<true>(ctx, pr, _mm_cvtsi128_si32(q), _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 1)),
                  _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 2)), *out, [q](ViewVertex& o) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(&o), _mm_packs_epi32(q, q));
                  });
    }
    return;
  }
#endif
  for (; v != end; v += stride, ++out) {
    int32_t px, py, depth;
    transform(v, px, py, depth);
    StoreVertex<false>(ctx, pr, px, py, depth, *out, [px, py, depth](ViewVertex& o) {
      o.x = int16_t(px);
      o.y = int16_t(py);
      o.depth = int16_t(depth);
      o.clipCode = 0;
    });
  }
}

// Where a face's shades and texture coordinates come from; fixed per run, so
// each combination gets its own face loop without per-face tests.
enum class ShadeFrom { kContext, kVertex, kFace };
enum class TexFrom { kNone, kVertex, kFace };

// What a run's faces are drawn with: the run's set-up and the mesh's
// layout, with the vertex shades' and coordinates' first halfwords worked
// out once, handed to the face loop and its out-of-line drawing as one
// pointer.
struct FaceRun {
  Rasterizer* r;
  const ViewVertex* store;
  RunSetup run;
  const int16_t* vertexShades;  // the first vertex's shade, vertexStride apart
  const int16_t* vertexTex;     // the first vertex's u, v
  uintptr_t vertexStride;
  int32_t faceStride, faceShadeOffset, faceTexOffset;
  uint32_t vertexCount;
  int32_t faceShade;
  int32_t nearScale;
  bool indicesInRange;  // every face's indices known to name a vertex
};

// One corner of a face that is to be drawn: screen position and depth from
// the store, shade and texture coordinates as the run has them (k: the
// corner's place in the face).
template <ShadeFrom kShade, TexFrom kTex>
inline void BuildCorner(ScreenVertex& s, const FaceRun& fr, const int16_t* face, int k,
                        const ViewVertex& w, int32_t faceShade) {
#if defined(__SSE2__) && defined(__x86_64__)
  // The store's depth, clip code, screen x and y, reordered and widened to
  // the corner's first four words in one store.
  static_assert(offsetof(ViewVertex, depth) == 4 && offsetof(ViewVertex, screenY) == 10);
  static_assert(offsetof(ScreenVertex, y) == 4 && offsetof(ScreenVertex, clipCode) == 12);
  __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&w.depth));
  head = _mm_shufflelo_epi16(head, _MM_SHUFFLE(1, 0, 3, 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&s), _mm_srai_epi32(_mm_unpacklo_epi16(head, head), 16));
  if constexpr (kShade != ShadeFrom::kVertex && kTex == TexFrom::kNone) {
    // Shade, u = 0 and v = 0 in one store, whose fourth word falls on the
    // next corner's x (written after it) or on the array's spare corner.
    static_assert(offsetof(ScreenVertex, v) == 24 && sizeof(ScreenVertex) == 28);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.shade), _mm_cvtsi32_si128(faceShade));
    return;
  }
#else
  s.x = w.screenX;
  s.y = w.screenY;
  s.depth = w.depth;
#endif
  const uintptr_t vertex = uint16_t(face[k]);
  if constexpr (kShade == ShadeFrom::kVertex)
    s.shade = uint8_t(fr.vertexShades[vertex * fr.vertexStride]);
  else
    s.shade = faceShade;
  if constexpr (kTex == TexFrom::kFace) {
    s.u = face[fr.faceTexOffset + 2 * k];
    s.v = face[fr.faceTexOffset + 2 * k + 1];
  } else if constexpr (kTex == TexFrom::kVertex) {
    const int16_t* uv = fr.vertexTex + vertex * fr.vertexStride;
    s.u = uv[0];
    s.v = uv[1];
  } else {
    s.u = s.v = 0;
  }
}

// Builds the three corners of a face that is to be drawn and hands them to
// the rasterizer, the depth sort or the near clipper. Only the near clipper
// reads the corners' clip codes (the vector form of a corner writes them
// anyway), so the plain form copies them for it alone.
template <ShadeFrom kShade, TexFrom kTex, bool kCrossesNear>
inline void BuildAndEmit(const FaceRun& fr, const int16_t* face, const ViewVertex& w0,
                         const ViewVertex& w1, const ViewVertex& w2) {
  const int32_t shade = kShade == ShadeFrom::kFace ? uint8_t(face[fr.faceShadeOffset]) : fr.faceShade;
  ScreenVertex sv[4];  // the fourth only spare room for the last corner's vector store
  BuildCorner<kShade, kTex>(sv[0], fr, face, 0, w0, shade);
  BuildCorner<kShade, kTex>(sv[1], fr, face, 1, w1, shade);
  BuildCorner<kShade, kTex>(sv[2], fr, face, 2, w2, shade);
  if constexpr (kCrossesNear) {
    sv[0].clipCode = w0.clipCode;
    sv[1].clipCode = w1.clipCode;
    sv[2].clipCode = w2.clipCode;
    const ViewVertex* const w[3] = {&w0, &w1, &w2};
    ClipAndEmit(*fr.r, fr.run, w, sv, fr.nearScale);
  } else {
    Emit(*fr.r, fr.run, &sv[0], &sv[1], &sv[2]);
  }
}

// A front face (or, unculled, a back face) with every corner on the screen.
template <ShadeFrom kShade, TexFrom kTex>
TESSALO_CALLED_AS_WRITTEN void DrawFace(const FaceRun& fr, const int16_t* face,
                                        const ViewVertex& w0, const ViewVertex& w1,
                                        const ViewVertex& w2) {
  BuildAndEmit<kShade, kTex, false>(fr, face, w0, w1, w2);
}

// A face with some corner off the screen or outside the depth range:
// rejected when its corners share an outside bit or one is beyond the far
// limit, clipped when one is in front of the near limit, else back-face
// tested in 64 bits (far-off corners' products pass 32 bits) and drawn.
template <ShadeFrom kShade, TexFrom kTex>
TESSALO_CALLED_AS_WRITTEN void DrawOffScreenFace(const FaceRun& fr, const int16_t* face,
                                                 const ViewVertex& w0, const ViewVertex& w1,
                                                 const ViewVertex& w2) {
  const int32_t codeAnd = w0.clipCode & w1.clipCode & w2.clipCode;
  const int32_t codeOr = w0.clipCode | w1.clipCode | w2.clipCode;
  if (codeAnd != 0 || (codeOr & kClipFar) != 0) return;
  if (codeOr & kClipNear) {
    BuildAndEmit<kShade, kTex, true>(fr, face, w0, w1, w2);
    return;
  }
  const int32_t x0 = w0.screenX, y0 = w0.screenY;
  const int64_t area = int64_t(w2.screenY - y0) * (w1.screenX - x0) -
                       int64_t(w1.screenY - y0) * (w2.screenX - x0);
  if (!FacingDrawn(area, fr.run.cull)) return;
  BuildAndEmit<kShade, kTex, false>(fr, face, w0, w1, w2);
}

// Where the first vertex's field at offset (halfwords) starts; none in a
// mesh without vertices, whose faces all name vertices past it and so are
// never drawn.
const int16_t* VertexField(const Mesh& mesh, int32_t offset) {
  return mesh.vertices != nullptr ? mesh.vertices + offset : nullptr;
}

// Whether IndicesInRange can find the faces' indices in range ahead of the
// face loop; elsewhere the loop tests each face's indices itself.
#if defined(__SSE2__) && defined(__x86_64__)
constexpr bool kIndicesCheckedAhead = true;
#else
constexpr bool kIndicesCheckedAhead = false;
#endif

// Whether every face's three indices are below vertexCount, found for the
// whole face array at once where its faces are indices alone (stride 3) or
// indices and a shade (stride 4): eight halfwords at a time, an index i
// being past the last vertex exactly when i - (vertexCount - 1), saturated
// at 0, is not 0. False when it is not known (other strides, processors
// without SSE2).
bool IndicesInRange(const int16_t* faces, int32_t faceCount, int32_t faceStride,
                    uint32_t vertexCount) {
#if defined(__SSE2__) && defined(__x86_64__)
  if (vertexCount > 0xFFFFu) return true;  // above every 16-bit index
  if (vertexCount == 0 || (faceStride != 3 && faceStride != 4)) return false;
  const __m128i last = _mm_set1_epi16(int16_t(vertexCount - 1));
  // A block of eight halfwords starts on a face, so a shade sits at the same
  // lanes in each.
  const __m128i indices = faceStride == 4 ? _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0)
                                          : _mm_set1_epi16(-1);
  const int32_t halfwords = faceCount * faceStride;
  __m128i past = _mm_setzero_si128();
  auto block = [&](int32_t at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(faces + at));
    past = _mm_or_si128(past, _mm_subs_epu16(_mm_and_si128(b, indices), last));
  };
  int32_t h = 0;
  for (; h + 32 <= halfwords; h += 32) {
    block(h);
    block(h + 8);
    block(h + 16);
    block(h + 24);
  }
  for (; h + 8 <= halfwords; h += 8) block(h);
  for (; h < halfwords; ++h) {
    if ((faceStride == 3 || h % 4 != 3) && uint16_t(faces[h]) >= vertexCount) return false;
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi16(past, _mm_setzero_si128())) == 0xFFFF;
#else
  (void)faces;
  (void)faceCount;
  (void)faceStride;
  (void)vertexCount;
  return false;
#endif
}

// Draws count faces from face on; returns the face after the last. Whether
// back faces are culled is fixed per run too (kCull), and whether the loop
// tests each face's indices (kTestIndices: unless IndicesInRange found them
// all in range). The loop itself only rejects: faces wholly on the screen
// are back-face tested here (their corners' differences are below 320, so
// the area fits 32 bits), and what is drawn or needs the clip codes goes out
// of line, so that a culled face costs no more than its loads and the area.
template <ShadeFrom kShade, TexFrom kTex, bool kCull, bool kTestIndices>
__attribute__((noinline)) const int16_t* DrawRun(const FaceRun& fr, const int16_t* face,
                                                 int32_t count) {
  const int32_t fs = fr.faceStride;
  const uint32_t n = fr.vertexCount;
  const ViewVertex* const store = fr.store;
  const int16_t* const end = face + count * fs;
  for (; face != end; face += fs) {
    const uint32_t i0 = uint16_t(face[0]), i1 = uint16_t(face[1]), i2 = uint16_t(face[2]);
    if (kTestIndices && (i0 >= n || i1 >= n || i2 >= n)) continue;
    const ViewVertex& w0 = store[i0];
    const ViewVertex& w1 = store[i1];
    const ViewVertex& w2 = store[i2];
    if ((w0.clipCode | w1.clipCode | w2.clipCode) != 0) {
      DrawOffScreenFace<kShade, kTex>(fr, face, w0, w1, w2);
      continue;
    }
    const int32_t x0 = w0.screenX, y0 = w0.screenY;
    const int32_t area = (w2.screenY - y0) * (w1.screenX - x0) - (w1.screenY - y0) * (w2.screenX - x0);
    if (kCull ? area >= 0 : area == 0) continue;  // FacingDrawn
    DrawFace<kShade, kTex>(fr, face, w0, w1, w2);
  }
  return face;
}

template <ShadeFrom kShade, TexFrom kTex>
const int16_t* DrawRunWithCull(const FaceRun& fr, const int16_t* face, int32_t count) {
  if constexpr (kIndicesCheckedAhead) {
    if (fr.indicesInRange) {
      if (fr.run.cull) return DrawRun<kShade, kTex, true, false>(fr, face, count);
      return DrawRun<kShade, kTex, false, false>(fr, face, count);
    }
  }
  if (fr.run.cull) return DrawRun<kShade, kTex, true, true>(fr, face, count);
  return DrawRun<kShade, kTex, false, true>(fr, face, count);
}

template <ShadeFrom kShade>
const int16_t* DrawRunWithShade(const FaceRun& fr, const int16_t* face, int32_t count) {
  if (!fr.run.texturing) return DrawRunWithCull<kShade, TexFrom::kNone>(fr, face, count);
  if (fr.faceTexOffset != 0) return DrawRunWithCull<kShade, TexFrom::kFace>(fr, face, count);
  return DrawRunWithCull<kShade, TexFrom::kVertex>(fr, face, count);
}

}  // namespace

int32_t DrawTriangleList(RenderContext& ctx, const Mesh& mesh, const TextureList* textures) {
  Rasterizer& r = RasterizerOf(ctx);
  ViewVertex* store = r.vertexStore;
  // A negative vertex count (a record not made by MeshCreate) is refused
  // like one past the store.
  if (ctx.camera == nullptr || mesh.vertexCount < 0 || mesh.vertexCount > r.vertexCapacity ||
      (mesh.vertexCount > 0 && (store == nullptr || mesh.vertices == nullptr)))
    return 1;
  VertexPass(ctx, mesh, store);

  const bool textured =
      textures != nullptr && (mesh.vertexTexOffset != 0 || mesh.faceTexOffset != 0);
  const RunSetup untextured{Surface(ctx.faceColour), 0, false, !ctx.cullingOff, false};
  FaceRun fr{&r,
             store,
             untextured,
             VertexField(mesh, mesh.vertexShadeOffset),
             VertexField(mesh, mesh.vertexTexOffset),
             uintptr_t(mesh.vertexStride),
             mesh.faceStride,
             mesh.faceShadeOffset,
             mesh.faceTexOffset,
             uint32_t(mesh.vertexCount),
             ctx.faceShade,
             ProjectionScale(ctx.focalLength, ReciprocalTable, -ctx.near),
             IndicesInRange(mesh.faces, mesh.faceCount, mesh.faceStride,
                            uint32_t(mesh.vertexCount))};
  RunSetup& run = fr.run;
  // A record copied by value still points at its original's singleList.
  const TriangleList* lists = mesh.listCount == 1 ? &mesh.singleList : mesh.lists;
  const int16_t* face = mesh.faces;
  int32_t facesLeft = mesh.faceCount;

  for (int32_t l = 0; l < mesh.listCount && facesLeft > 0; ++l) {
    int32_t count = lists[l].faceCount;
    if (count > facesLeft) count = facesLeft;
    facesLeft -= count;
    if (textured) {
      const uint32_t index = lists[l].textureIndex;
      if (index < uint32_t(textures->count)) {
        const Texture& t = textures->items[index];
        run.blend = t.drawMode & 2;
        run.defer = run.blend != 0 && ctx.alphaSorting;
        run.cull = !(t.twoSided || ctx.cullingOff);
        run.texturing = !ctx.texturesOff && t.pixels != nullptr;
        run.surface = run.texturing ? TextureSurface(&t) : Surface(t.averageColour);
      } else {
        // A run naming no loaded texture is drawn untextured.
        run = untextured;
      }
    }
    if (mesh.vertexShadeOffset != 0)
      face = DrawRunWithShade<ShadeFrom::kVertex>(fr, face, count);
    else if (mesh.faceShadeOffset != 0)
      face = DrawRunWithShade<ShadeFrom::kFace>(fr, face, count);
    else
      face = DrawRunWithShade<ShadeFrom::kContext>(fr, face, count);
  }
  return 0;
}

}  // namespace tessalo
