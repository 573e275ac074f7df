// Triangle scan conversion: the three edge walkers. Each turns a triangle that
// RasterizeTriangle has ordered by y and measured into horizontal spans and
// hands them one row at a time to its span filler through the Rasterizer's
// span fields. They share one walk (a long edge from top to bottom, two short
// edges top to mid and mid to bottom, attributes interpolated down whichever
// side is on the left) and differ only in the quantities interpolated:
//
//   quantity            vertex value                       accumulator     step shift
//   edge x              x                                  x << 16         6 (edges)
//   inverse depth       iz                                 iz << 13        9
//   shade               shade 0..255                       shade << 12     10
//   u, affine           u x w                              value << 8      14
//   v, affine           v x H x w                          value << 8      14
//   u, perspective      (u x iz x w) >> 10                 value << 10     12
//   v, perspective      (v x ((iz x H x w) >> 6)) >> 10    value << 10     12
//
// with W x H the texture size and w = W >> 4. Per-pixel gradients come from
// the plane equation through the three vertices and are constant over the
// triangle.
// GCC's optimiser (-O3) cannot follow that an edge's accumulators are read
// only on rows where that edge was set up, and warns from the inlined wrap
// helpers; the walk below sets up every edge before it reads it. The pragma
// stands before the includes because the warnings point into them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/math/fixed_math.h"
#include "engine/raster/raster_internal.h"
#include "engine/raster/span_fill.h"

namespace tessalo {

using raster_span::ChooseColourWrite;
using raster_span::ChooseTexturedWrite;
using raster_span::SpanAt;
using raster_span::Texel;

namespace {

// An interpolated quantity (0 inverse depth, 1 shade, 2 u, 3 v) as its top
// vertex's value and its differences to the bottom (long edge) and mid
// (upper edge) vertices, from which its gradient and every edge step follow.
struct Difference {
  int32_t top;
  int32_t dLong;   // bottom - top
  int32_t dUpper;  // mid - top
};

// Shifts per quantity for a span loop: accumulator = vertex value << kAccShift,
// gradients and edge steps are products >> kStepShift.
template <Texel T>
struct Shifts {
  static constexpr int32_t kAcc[4] = {13, 12, T == Texel::kPerspective ? 10 : 8,
                                      T == Texel::kPerspective ? 10 : 8};
  static constexpr int32_t kStep[4] = {9, 10, T == Texel::kPerspective ? 12 : 14,
                                       T == Texel::kPerspective ? 12 : 14};
};

inline int32_t ShiftedProduct(int32_t a, int32_t b, int32_t shift) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(a) * b >> shift)));
}

// Whether quantity i steps across the triangle. kFlatShade: its three
// vertex shades are equal, so every shade step is exactly 0 and the shade
// is neither set up nor stepped.
template <bool kFlatShade>
constexpr bool Steps(int i) {
  return !(kFlatShade && i == 1);
}

template <int kCount, bool kFlatShade>
inline void Advance(Edge& e, int32_t rows, bool attributes) {
  e.xFixed16 = AddWrap(e.xFixed16, MulWrap(rows, e.xStep16));
  if (!attributes) return;
  #pragma GCC unroll 4
  for (int i = 0; i < kCount; ++i) {
    if (Steps<kFlatShade>(i)) e.acc[i] = AddWrap(e.acc[i], MulWrap(rows, e.step[i]));
  }
}

// Both halves of a triangle in one call: its rows on the screen above mid
// (y .. split - 1) between the long edge and the upper short edge, then
// split .. yEnd - 1 between the long edge and the lower one; the long edge's
// values and the row run on from one half into the other in registers. The
// side is a template argument so that the row loop keeps the left edge's
// accumulators in registers and steps only what it uses.
template <int kCount, bool kFlatShade, bool kLeftIsShort, typename FillSpan>
__attribute__((noinline)) void WalkHalves(Rasterizer& r, int32_t topY, int32_t midY,
                                          int32_t bottomY, FillSpan fill) {
  if constexpr (FillSpan::kTakesAvx2Short) {
    if (r.avx2 != 0) {
      WalkHalves<kCount, kFlatShade, kLeftIsShort>(r, topY, midY, bottomY, fill.Avx2Short());
      return;
    }
  }
  // The rows are clipped here rather than by the set-up, which then holds no
  // row numbers while it works out the quantities.
  const int32_t y = topY < 0 ? 0 : topY;
  const int32_t yEnd = bottomY < kRows ? bottomY : kRows;
  const int32_t split = midY < y ? y : (midY < yEnd ? midY : yEnd);
  if (y >= yEnd) return;  // past it, every row pointer below lies in the back buffer
  // The row's first pixel steps with the row.
  uint32_t* row = r.backBuffer + y * kRowPixels;
  uint32_t* const splitRow = r.backBuffer + split * kRowPixels;
  uint32_t* const endRow = r.backBuffer + yEnd * kRowPixels;
  const Edges& edges = r.edges;
  const Edge& longEdge = edges.longEdge;
  int32_t longX = longEdge.xFixed16;
  int32_t acc[4];
  if constexpr (!kLeftIsShort) {
    #pragma GCC unroll 4
    for (int i = 0; i < kCount; ++i) acc[i] = longEdge.acc[i];
  }
  // The same for every span of the triangle.
  const bool shaded = !kFlatShade && r.stepShade != 0;
  constexpr bool kVectorSteps = kCount == 4 && FillSpan::kTexel == Texel::kPerspective;
  // The rows from `at` (left on rowsEnd) to rowsEnd, which lies below it.
  auto rows = [&](const Edge& shortEdge, uint32_t*& at, uint32_t* const rowsEnd)
                  __attribute__((always_inline)) {
    const Edge& left = kLeftIsShort ? shortEdge : longEdge;
    const Edge& right = kLeftIsShort ? longEdge : shortEdge;
    int32_t shortX = shortEdge.xFixed16;
    int32_t& leftX = kLeftIsShort ? shortX : longX;
    int32_t& rightX = kLeftIsShort ? longX : shortX;
    if constexpr (kLeftIsShort) {
      #pragma GCC unroll 4
      for (int i = 0; i < kCount; ++i) acc[i] = shortEdge.acc[i];
    }
    do {
      int32_t xStart = leftX >> 16;
      int32_t xEnd = rightX >> 16;
      const uint32_t a0 = static_cast<uint32_t>(acc[0]), a1 = static_cast<uint32_t>(acc[1]);
      const uint32_t a2 = kCount == 4 ? static_cast<uint32_t>(acc[2]) : 0u;
      const uint32_t a3 = kCount == 4 ? static_cast<uint32_t>(acc[3]) : 0u;
      // Most rows start on the screen (then xStart < xEnd also means xEnd > 0):
      // two expected branches. A row that starts left of it is clipped.
      if (__builtin_expect(static_cast<uint32_t>(xStart) < static_cast<uint32_t>(kRowPixels), 1)) {
        if (__builtin_expect(xStart < xEnd, 1)) {
          fill.template Fill<false>(r, at, xStart, xEnd, a0, a1, a2, a3, shaded);
        }
      } else if (xStart < 0 && xEnd > 0) {
        fill.template Fill<true>(r, at, xStart, xEnd, a0, a1, a2, a3, shaded);
      }
      leftX = AddWrap(leftX, left.xStep16);
      rightX = AddWrap(rightX, right.xStep16);
      // A flat shade is not stepped, but where the span loop is called out of
      // line with four quantities (perspective): they step as one vector, held
      // across the call, and a shade stepped by 0 keeps it one.
      #pragma GCC unroll 4
      for (int i = 0; i < kCount; ++i) {
        if (kVectorSteps || Steps<kFlatShade>(i)) acc[i] = AddWrap(acc[i], left.step[i]);
      }
      at += kRowPixels;
    } while (at < rowsEnd);
  };
  if (row < splitRow) rows(edges.upper, row, splitRow);
  // The upper half ends on splitRow. Where the span loop is called out of
  // line (perspective), GCC allocates the walk better when it is told so.
  if constexpr (kVectorSteps) row = splitRow;
  if (row < endRow) rows(edges.lower, row, endRow);
}

// Inverse depth and shade, the same in every mode.
struct DepthAndShade {
  const Rasterizer& r;
  const ScreenVertex *top, *mid, *bottom;

  template <int I>
  Difference Get() const {
    if constexpr (I == 0) {
      return {r.invDepthTop, r.dInvDepthLong, r.dInvDepthUpper};
    } else {
      return {top->shade, SubWrap(bottom->shade, top->shade), SubWrap(mid->shade, top->shade)};
    }
  }
  bool FlatShade() const { return top->shade == mid->shade && mid->shade == bottom->shade; }
};

// Affine u x w and v x H x w.
struct AffineValues : DepthAndShade {
  int32_t w, hw;

  template <int I>
  Difference Get() const {
    if constexpr (I < 2) {
      return DepthAndShade::Get<I>();
    } else {
      const int32_t ScreenVertex::*c = I == 2 ? &ScreenVertex::u : &ScreenVertex::v;
      const int32_t scale = I == 2 ? w : hw;
      return {MulWrap(top->*c, scale), MulWrap(SubWrap(bottom->*c, top->*c), scale),
              MulWrap(SubWrap(mid->*c, top->*c), scale)};
    }
  }
};

// u / depth and v / depth, in the order of the fixed-point formats above,
// worked out before the walk: each vertex's two share the vertex's depth.
struct PerspectiveValues : DepthAndShade {
  Difference uv[2];

  template <int I>
  Difference Get() const {
    if constexpr (I < 2) {
      return DepthAndShade::Get<I>();
    } else {
      return uv[I - 2];
    }
  }
};

// Sets up one triangle's walk: edges first, then each quantity in turn (its
// gradient and the left side's accumulators and steps), so that a quantity's
// vertex values and differences live in registers only while it is set up.
template <int kCount, bool kFlatShade, typename Values, typename FillSpan>
void WalkTriangle(Rasterizer& r, const Values& values, FillSpan fill) {
  const ScreenVertex *top = values.top, *mid = values.mid, *bottom = values.bottom;
  // A triangle off the top or bottom of the screen (the face loop culls
  // those) is set up but walks no row.

  // The long edge, top to bottom.
  Edges& edges = r.edges;
  Edge& longEdge = edges.longEdge;
  int32_t n = static_cast<int32_t>(FastReciprocal(static_cast<uint32_t>(r.dyLong)));
  const int32_t topX = ShlWrap(top->x, 16);
  longEdge.xFixed16 = topX;
  longEdge.xStep16 = ShiftedProduct(r.dxLong, n, 6);

  // The lower short edge, mid to bottom. All of its edge steps are 64-bit
  // products: a long, nearly flat edge overflows 32 bits.
  Edge& lower = edges.lower;
  int32_t lowerN = 0;
  bool haveLower = mid->y < kRows && bottom->y != mid->y;
  bool leftIsShort = false;
  if (haveLower) {
    lowerN =
        static_cast<int32_t>(FastReciprocal(static_cast<uint32_t>(SubWrap(bottom->y, mid->y))));
    lower.xFixed16 = ShlWrap(mid->x, 16);
    lower.xStep16 = ShiftedProduct(SubWrap(bottom->x, mid->x), lowerN, 6);
    leftIsShort = longEdge.xStep16 < lower.xStep16;
  }

  // The upper short edge, top to mid; its side decision, when it has one,
  // replaces the lower edge's.
  Edge& upper = edges.upper;
  int32_t upperN = 0;
  bool haveUpper = mid->y >= 0 && r.dyUpper != 0;
  if (haveUpper) {
    upperN = static_cast<int32_t>(FastReciprocal(static_cast<uint32_t>(r.dyUpper)));
    upper.xFixed16 = topX;
    upper.xStep16 = ShiftedProduct(r.dxUpper, upperN, 6);
    leftIsShort = upper.xStep16 < longEdge.xStep16;
  }

  // Per quantity: its per-pixel gradient (the product with invArea needs 64
  // bits) and the attributes of the left side. The lower edge's are set up
  // whenever the short edges end up on the left, whichever edge made that
  // decision: the upper edge can overturn the lower one's (nearly parallel
  // edges), and the rows below mid must then still start from mid's values.
  constexpr Texel kT = FillSpan::kTexel;
  auto quantity = [&]<int I, bool kShort>() __attribute__((always_inline)) {
    constexpr int32_t accShift = Shifts<kT>::kAcc[I], stepShift = Shifts<kT>::kStep[I];
    constexpr bool kSteps = Steps<kFlatShade>(I);
    const Difference d = values.template Get<I>();
    int32_t gradient = 0;
    if constexpr (kSteps) {
      gradient = ShiftedProduct(SubWrap(MulWrap(r.dyLong, d.dUpper), MulWrap(r.dyUpper, d.dLong)),
                                r.invArea, stepShift);
    }
    if constexpr (I == 0) r.stepDepth = gradient;
    if constexpr (I == 1) r.stepShade = gradient;
    if constexpr (I == 2) r.stepU = gradient;
    if constexpr (I == 3) r.stepV = gradient;
    if constexpr (kShort) {
      // Both short edges, whether or not each is walked: an edge that is not
      // (its reciprocal left 0) is never read, and setting it up costs less
      // than a test per quantity.
      upper.acc[I] = ShlWrap(d.top, accShift);
      upper.step[I] = kSteps ? ShiftedProduct(d.dUpper, upperN, stepShift) : 0;
      lower.acc[I] = ShlWrap(AddWrap(d.top, d.dUpper), accShift);
      lower.step[I] = kSteps ? ShiftedProduct(SubWrap(d.dLong, d.dUpper), lowerN, stepShift) : 0;
    } else {
      longEdge.acc[I] = ShlWrap(d.top, accShift);
      longEdge.step[I] = kSteps ? ShiftedProduct(d.dLong, n, stepShift) : 0;
    }
  };
  auto quantities = [&]<bool kShort>() __attribute__((always_inline)) {
    quantity.template operator()<0, kShort>();
    quantity.template operator()<1, kShort>();
    if constexpr (kCount == 4) {
      quantity.template operator()<2, kShort>();
      quantity.template operator()<3, kShort>();
    }
  };
  if (leftIsShort) {
    quantities.template operator()<true>();
  } else {
    quantities.template operator()<false>();
  }
  // Edges that start above the screen move down to its first row (mid is
  // above it only when top is). An edge that is not walked may be moved too,
  // since its values are never read: colour walks do so and keep no flags
  // (measured cheaper there, dearer with four quantities).
  constexpr bool kMoveAll = kCount == 2;
  if (top->y < 0) {
    if ((kMoveAll || haveLower) && mid->y < 0) {
      Advance<kCount, kFlatShade>(lower, SubWrap(0, mid->y), leftIsShort);
    }
    if (kMoveAll || haveUpper) Advance<kCount, kFlatShade>(upper, SubWrap(0, top->y), leftIsShort);
    Advance<kCount, kFlatShade>(longEdge, SubWrap(0, top->y), !leftIsShort);
  }

  // Rows above mid use the upper edge, the rest the lower one.
  if (leftIsShort) {
    WalkHalves<kCount, kFlatShade, true>(r, top->y, mid->y, bottom->y, fill);
  } else {
    WalkHalves<kCount, kFlatShade, false>(r, top->y, mid->y, bottom->y, fill);
  }
}

// The walk for the triangle's shading: flat (all three vertex shades equal,
// as every face of a mesh lit per face or by the context is) or stepped.
template <int kCount, typename Values, typename FillSpan>
inline void WalkShaded(Rasterizer& r, const Values& values, FillSpan fill) {
  if (values.FlatShade()) {
    WalkTriangle<kCount, true>(r, values, fill);
  } else {
    WalkTriangle<kCount, false>(r, values, fill);
  }
}

// The texture's draw mode picks the span loop once for the whole triangle.
template <Texel T, typename Values>
void WalkTextured(Rasterizer& r, const Values& values) {
  ChooseTexturedWrite(r.texMode, [&](auto write) {
    WalkShaded<4>(r, values, SpanAt<decltype(write)::kWrite, T>{0});
  });
}

}  // namespace

void ScanColourTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                        const ScreenVertex* bottom, int32_t colour, int32_t blend) {
  const DepthAndShade values{r, top, mid, bottom};
  const uint32_t index = static_cast<uint32_t>(colour) & 0xFF;
  ChooseColourWrite(blend, [&](auto write) {
    WalkShaded<2>(r, values, SpanAt<decltype(write)::kWrite, Texel::kColour>{index});
  });
}

void ScanAffineTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                        const ScreenVertex* bottom, const Texture* texture) {
  r.texUMask = texture->uMask >> 4;
  r.texVMask = texture->vMask >> 4;
  r.texPixels = texture->pixels;
  r.texMode = texture->drawMode;
  const int32_t w = texture->width >> 4;
  const AffineValues values{{r, top, mid, bottom}, w, MulWrap(texture->height, w)};
  WalkTextured<Texel::kAffine>(r, values);
}

void ScanPerspectiveTriangle(Rasterizer& r, const ScreenVertex* top, const ScreenVertex* mid,
                             const ScreenVertex* bottom, const Texture* texture) {
  r.texUMask = texture->uMask;
  r.texVMask = texture->vMask;
  r.texPixels = texture->pixels;
  r.texMode = texture->drawMode;
  const int32_t w = texture->width >> 4;
  const int32_t hw = MulWrap(texture->height, w);
  auto divided = [w, hw](const ScreenVertex* v, int32_t iz, int32_t* out) {
    out[0] = MulWrap(MulWrap(v->u, iz), w) >> 10;
    out[1] = MulWrap(v->v, MulWrap(iz, hw) >> 6) >> 10;
  };
  int32_t t[2], m[2], b[2];
  divided(top, r.invDepthTop, t);
  divided(mid, AddWrap(r.invDepthTop, r.dInvDepthUpper), m);
  divided(bottom, AddWrap(r.invDepthTop, r.dInvDepthLong), b);
  const PerspectiveValues values{{r, top, mid, bottom},
                                 {{t[0], SubWrap(b[0], t[0]), SubWrap(m[0], t[0])},
                                  {t[1], SubWrap(b[1], t[1]), SubWrap(m[1], t[1])}}};
  WalkTextured<Texel::kPerspective>(r, values);
}

}  // namespace tessalo
