// RasterizeTriangle: vertex ordering, degenerate triangles, the fill
// convention, screen clipping, the side decisions of the edge walkers, the
// choice of walker and the texels of textured triangles.
#include "raster_fixture.h"

using namespace tessalo;

namespace {

// Checks the pixels of one triangle against its exact outline: in every row
// y (top.y <= y < bottom.y) the columns floor(left) <= x < floor(right) of the
// exact edge positions are drawn, and nothing else. Every column is judged.
// The edge walk steps in 16.16 fixed point, which may land a hair below an
// edge that passes exactly through a whole column: there, and only there, the
// span may end one column earlier.
void ExpectExactOutline(const std::vector<uint8_t>& covered, const Tri& t, const char* name) {
  const ScreenVertex* v[3] = {&t.a, &t.b, &t.c};
  std::sort(v, v + 3, [](const ScreenVertex* p, const ScreenVertex* q) { return p->y < q->y; });
  const ScreenVertex &top = *v[0], &mid = *v[1], &bottom = *v[2];
  auto edgeX = [](const ScreenVertex& p, const ScreenVertex& q, int32_t y) {
    return p.x + static_cast<double>(y - p.y) * (q.x - p.x) / (q.y - p.y);
  };
  // The columns an end at exact position x may take: floor(x), and one less
  // when x lies on a whole column; clipped to the screen.
  auto ends = [](double x, int32_t out[2]) {
    const double whole = std::floor(x);
    out[0] = static_cast<int32_t>(std::clamp(whole, 0.0, 240.0));
    out[1] = x - whole < 1.0 / 1024 ? static_cast<int32_t>(std::clamp(whole - 1, 0.0, 240.0))
                                     : out[0];
  };
  int errors = 0;
  for (int32_t y = 0; y < 320; ++y) {
    int32_t first = 0, end = 0;  // the drawn columns, which must be one run
    for (int32_t x = 0; x < 240; ++x) {
      if (!covered[y * 240 + x]) continue;
      if (end == 0) first = x;
      if (end != 0 && end != x && errors++ < 5)
        ADD_FAILURE() << name << ": row " << y << " has a gap before column " << x;
      end = x + 1;
    }
    bool fits = false;
    if (y >= top.y && y < bottom.y) {
      const double xLong = edgeX(top, bottom, y);
      const double xShort = y < mid.y ? edgeX(top, mid, y) : edgeX(mid, bottom, y);
      int32_t left[2], right[2];
      ends(std::min(xLong, xShort), left);
      ends(std::max(xLong, xShort), right);
      for (int32_t l : left)
        for (int32_t r : right) fits |= l < r ? first == l && end == r : end == 0;
    } else {
      fits = end == 0;
    }
    if (!fits && errors++ < 5)
      ADD_FAILURE() << name << ": row " << y << " drawn from " << first << " to " << end
                    << " (exclusive)";
  }
}

}  // namespace

TEST_F(RasterTest, OrdersVerticesByRowAsTheTableSays) {
  // x values 1, 10, 100 name a, b, c; dxUpper = mid.x - top.x and
  // dxLong = bottom.x - top.x then identify the order.
  struct Case {
    int32_t ay, by, cy;
    int32_t top, mid, bottom;  // 0 = a, 1 = b, 2 = c
  } cases[] = {
      {0, 5, 9, 0, 1, 2},
      {0, 9, 5, 0, 2, 1},
      {5, 9, 0, 2, 0, 1},
      {5, 0, 9, 1, 0, 2},
      {9, 5, 0, 2, 1, 0},
      {9, 0, 5, 1, 2, 0},
      // Ties: a before c when a.y = c.y < b.y; b before a when c.y = a.y;
      // c before b when c.y = b.y.
      {0, 9, 0, 0, 2, 1},
      {5, 0, 5, 1, 0, 2},
      {9, 0, 0, 2, 1, 0},
      {0, 0, 9, 0, 1, 2},
      {0, 9, 9, 0, 1, 2},
  };
  const int32_t xs[3] = {1, 10, 100};
  for (const Case& k : cases) {
    ScreenVertex a = Vertex(xs[0], k.ay), b = Vertex(xs[1], k.by), c = Vertex(xs[2], k.cy);
    const int32_t ys[3] = {k.ay, k.by, k.cy};
    Draw(a, b, c);
    SCOPED_TRACE(testing::Message() << k.ay << " " << k.by << " " << k.cy);
    EXPECT_EQ(R().dxUpper, xs[k.mid] - xs[k.top]);
    EXPECT_EQ(R().dxLong, xs[k.bottom] - xs[k.top]);
    EXPECT_EQ(R().dyUpper, ys[k.mid] - ys[k.top]);
    EXPECT_EQ(R().dyLong, ys[k.bottom] - ys[k.top]);
  }
}

TEST_F(RasterTest, DegenerateTrianglesDrawNothing) {
  Tri cases[] = {
      {Vertex(10, 10), Vertex(50, 50), Vertex(30, 30)},  // collinear
      {Vertex(10, 10), Vertex(90, 10), Vertex(40, 10)},  // one row
      {Vertex(20, 20), Vertex(20, 20), Vertex(20, 20)},  // one point
      {Vertex(5, 0), Vertex(5, 100), Vertex(5, 300)},    // vertical line
  };
  for (const Tri& t : cases) {
    Draw(t.a, t.b, t.c, 0xFF);
    Draw(t.a, t.b, t.c, TextureSurface(nullptr) + 0xFF);  // surface 255 is still a colour
  }
  EXPECT_EQ(CountWritten(), 0);
}

TEST_F(RasterTest, SquareOfTwoTrianglesWritesEachPixelOnceWithoutBottomRowOrRightColumn) {
  // The square (10,10)-(20,20), split along either diagonal, in either winding.
  ScreenVertex p00 = Vertex(10, 10), p10 = Vertex(20, 10), p01 = Vertex(10, 20),
               p11 = Vertex(20, 20);
  Tri splits[][2] = {
      {{p00, p10, p11}, {p00, p11, p01}},
      {{p00, p11, p10}, {p01, p11, p00}},
      {{p00, p10, p01}, {p10, p11, p01}},
      {{p01, p10, p00}, {p11, p10, p01}},
  };
  for (auto& split : splits) {
    std::vector<uint8_t> first = Coverage(split[0].a, split[0].b, split[0].c);
    std::vector<uint8_t> second = Coverage(split[1].a, split[1].b, split[1].c);
    for (int32_t y = 0; y < 320; ++y) {
      for (int32_t x = 0; x < 240; ++x) {
        int count = first[y * 240 + x] + second[y * 240 + x];
        bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
        ASSERT_EQ(count, inside ? 1 : 0) << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST_F(RasterTest, FanOfTrianglesSharingEdgesHasNoGapsOrOverlaps) {
  // Eight triangles around (117, 163) to the corners of an irregular octagon.
  const int32_t rim[8][2] = {{117, 40},  {200, 70}, {230, 160}, {190, 270},
                             {117, 300}, {30, 250}, {5, 160},   {45, 60}};
  ScreenVertex centre = Vertex(117, 163);
  std::vector<int> count(240 * 320, 0);
  for (int i = 0; i < 8; ++i) {
    ScreenVertex p = Vertex(rim[i][0], rim[i][1]),
                 q = Vertex(rim[(i + 1) % 8][0], rim[(i + 1) % 8][1]);
    std::vector<uint8_t> c = Coverage(centre, p, q);
    for (size_t k = 0; k < c.size(); ++k) count[k] += c[k];
  }
  for (int32_t y = 0; y < 320; ++y) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < 240; ++x) {
      ASSERT_LE(count[y * 240 + x], 1) << "overlap at " << x << ", " << y;
      if (count[y * 240 + x]) {
        if (first < 0) first = x;
        last = x;
      }
    }
    // The octagon is convex: every row it covers is one unbroken run.
    for (int32_t x = first; first >= 0 && x <= last; ++x) {
      ASSERT_EQ(count[y * 240 + x], 1) << "gap at " << x << ", " << y;
    }
    if (y > 42 && y < 298) {
      EXPECT_GE(first, 0) << "row " << y;
    }
  }
}

TEST_F(RasterTest, SpansFollowTheExactOutline) {
  const Tri cases[] = {
      {Vertex(30, 20), Vertex(200, 90), Vertex(70, 300)},
      {Vertex(120, 5), Vertex(121, 315), Vertex(119, 160)},  // sliver
      {Vertex(0, 0), Vertex(239, 0), Vertex(100, 1)},        // one row high
      {Vertex(10, 50), Vertex(200, 50), Vertex(100, 250)},   // flat top
      {Vertex(100, 20), Vertex(10, 250), Vertex(200, 250)},  // flat bottom
      // Vertices far beyond every screen edge.
      {Vertex(-2000, -1500), Vertex(2200, 100), Vertex(50, 2500)},
      {Vertex(120, -3000), Vertex(-900, 400), Vertex(1000, 350)},
      {Vertex(-500, 10), Vertex(-100, 300), Vertex(-300, 200)},  // wholly left
      {Vertex(50, 330), Vertex(100, 400), Vertex(10, 500)},      // wholly below
      {Vertex(50, -400), Vertex(100, -10), Vertex(10, -1)},      // wholly above
      {Vertex(30, -60), Vertex(200, -20), Vertex(90, 0)},        // ends on the first row
      {Vertex(30, 320), Vertex(200, 330), Vertex(90, 900)},      // starts past the last row
      {Vertex(30, 200), Vertex(200, 319), Vertex(90, 320)},      // ends on the last row
      // Middle vertex above the screen, and below it.
      {Vertex(10, -50), Vertex(200, -10), Vertex(100, 200)},
      {Vertex(10, 100), Vertex(200, 500), Vertex(100, 600)},
      // Long, nearly flat short edges: their steps need 64-bit products.
      {Vertex(-300, 100), Vertex(400, 101), Vertex(-300, 102)},
      {Vertex(-1000, 200), Vertex(1000, 201), Vertex(0, 260)},
      {Vertex(5, 10), Vertex(1200, 12), Vertex(-900, 13)},
      // The upper short edge overturns the lower edge's side decision.
      {Vertex(200, 8), Vertex(180, 31), Vertex(-26, 268)},
  };
  int i = 0;
  for (const Tri& t : cases) {
    for (int winding = 0; winding < 2; ++winding) {
      std::vector<uint8_t> c = winding ? Coverage(t.a, t.c, t.b) : Coverage(t.a, t.b, t.c);
      std::string name = "triangle " + std::to_string(i);
      ExpectExactOutline(c, t, name.c_str());
    }
    ++i;
  }
}

TEST_F(RasterTest, WholeScreenTriangleFromFarOutsideWritesEveryPixel) {
  Draw(Vertex(-4000, -4000), Vertex(8000, -4000), Vertex(-4000, 8000));
  EXPECT_EQ(CountWritten(), 240 * 320);
}

TEST_F(RasterTest, InterpolatedValuesStayConstantWhereTheVerticesAgree) {
  // Constant depth and shade at all vertices must give the same word in
  // every pixel, on both sides of the middle vertex. In the first triangle
  // the upper edge overturns the lower edge's side decision (nearly parallel
  // edges); the third has long, nearly flat short edges.
  struct Case {
    Tri t;
    int32_t minDrawn;
  };
  const Case cases[] = {
      {Vertex(200, 8, 300, 200), Vertex(180, 31, 300, 200), Vertex(-26, 268, 300, 200), 1},
      {Vertex(30, 20, 300, 200), Vertex(200, 90, 300, 200), Vertex(70, 300, 300, 200), 1000},
      {Vertex(-300, 100, 300, 200), Vertex(400, 101, 300, 200), Vertex(-300, 140, 300, 200), 1000},
  };
  uint32_t expected = (ReciprocalTable[300] >> 3 << 16) | (25 << 8) | 9;
  for (const Case& k : cases) {
    Clear();
    Draw(k.t.a, k.t.b, k.t.c, 9);
    int32_t drawn = 0, wrong = 0;
    for (uint32_t w : back_) {
      drawn += w != 0;
      wrong += w != 0 && w != expected;
    }
    EXPECT_GE(drawn, k.minDrawn);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RasterTest, NearerTriangleHidesFartherOneWhicheverIsDrawnFirst) {
  ScreenVertex nearA = Vertex(20, 20, 100), nearB = Vertex(20, 200, 100),
               nearC = Vertex(200, 20, 100);
  ScreenVertex farA = Vertex(10, 10, 1000), farB = Vertex(10, 250, 1000),
               farC = Vertex(230, 10, 1000);
  Draw(nearA, nearB, nearC, 1);
  Draw(farA, farB, farC, 2);
  EXPECT_EQ(At(50, 50) & 0xFF, 1u);
  EXPECT_EQ(At(15, 15) & 0xFF, 2u);
  Clear();
  Draw(farA, farB, farC, 2);
  Draw(nearA, nearB, nearC, 1);
  EXPECT_EQ(At(50, 50) & 0xFF, 1u);
  EXPECT_EQ(At(50, 50) >> 16, ReciprocalTable[100] >> 3);
}

TEST_F(RasterTest, DepthsBeyondTheReciprocalTableDrawNothing) {
  // Each corner in turn, in a small triangle and in one whose doubled area
  // (230 x 300) is past the table's direct range, which is measured apart.
  for (int32_t bad : {8192, -1}) {
    for (int corner = 0; corner < 3; ++corner) {
      auto depth = [&](int k) { return k == corner ? bad : 100; };
      Draw(Vertex(10, 10, depth(0)), Vertex(10, 100, depth(1)), Vertex(100, 10, depth(2)));
      Draw(Vertex(5, 5, depth(0)), Vertex(5, 305, depth(1)), Vertex(235, 5, depth(2)));
    }
  }
  EXPECT_EQ(CountWritten(), 0);
  Draw(Vertex(5, 5), Vertex(5, 305), Vertex(235, 5));
  EXPECT_GT(CountWritten(), 30000);  // the large triangle itself is drawn
}

class TexturedTriangleTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    // Texel (column, row) of the 16 x 16 texture holds column + 16 x row.
    texels_.resize(16 * 16);
    for (int i = 0; i < 256; ++i) texels_[i] = static_cast<uint8_t>(i);
    texture_ = MakeTexture(texels_, 16, 16);
  }
  int32_t Texel(int32_t x, int32_t y) { return static_cast<int32_t>(At(x, y) & 0xFF); }
  std::vector<uint8_t> texels_;
  Texture texture_;
};

TEST_F(TexturedTriangleTest, AffineTriangleMapsOneTexelPerPixel) {
  // u and v of 256 are one texture width and height: 16 pixels here, and
  // then the texture repeats.
  ScreenVertex a = Vertex(40, 40, 200, 255, 0, 0), b = Vertex(40, 72, 200, 255, 0, 512),
               c = Vertex(72, 40, 200, 255, 512, 0);
  Draw(a, b, c, TextureSurface(&texture_));
  EXPECT_EQ(R().texUMask, 0xF000u);
  for (int32_t y = 40; y < 72; ++y) {
    for (int32_t x = 40; x < 72 - (y - 40); ++x) {
      int32_t expected = ((x - 40) & 15) + 16 * ((y - 40) & 15);
      ASSERT_EQ(Texel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST_F(TexturedTriangleTest, PerspectiveTriangleFollowsTheTrueMapping) {
  // A quad half receding in depth: left edge at depth 100, right edge at 400.
  ctx_.perspectiveTexturing = 1;
  ctx_.perspectiveThreshold = 0;
  ScreenVertex a = Vertex(20, 40, 100, 255, 0, 0), b = Vertex(20, 200, 100, 255, 0, 256),
               c = Vertex(220, 40, 400, 255, 256, 0);
  Draw(a, b, c, TextureSurface(&texture_));
  EXPECT_EQ(R().texUMask, 0xF0000u);  // the perspective walker ran
  int32_t judged = 0, off = 0, exact = 0;
  for (int32_t y = 41; y < 199; ++y) {
    for (int32_t x = 21; x < 219; ++x) {
      // Barycentric weights of the pixel, then u / z and 1 / z interpolated.
      double l1 = (y - 40) / 160.0, l2 = (x - 20) / 200.0, l0 = 1 - l1 - l2;
      if (l0 < 0.02) continue;
      double iz = l0 / 100 + l1 / 100 + l2 / 400;
      double u = (l2 * 256 / 400) / iz, v = (l1 * 256 / 100) / iz;
      int32_t column = static_cast<int32_t>(std::floor(u * 16 / 256)) & 15;
      int32_t row = static_cast<int32_t>(std::floor(v * 16 / 256)) & 15;
      int32_t got = Texel(x, y);
      int32_t dc = std::abs((got & 15) - column), dr = std::abs((got >> 4) - row);
      dc = std::min(dc, 16 - dc);
      dr = std::min(dr, 16 - dr);
      ++judged;
      off += dc > 1 || dr > 1;
      exact += dc == 0 && dr == 0;
    }
  }
  EXPECT_GT(judged, 10000);
  EXPECT_EQ(off, 0);
  EXPECT_GT(exact, judged * 9 / 10);
}

TEST_F(TexturedTriangleTest, SmallTexturedTrianglesUseTheAverageColour) {
  ctx_.minTexturedArea = 64;
  texture_.averageColour = 0x33;
  // Doubled area 7 x 9 = 63: below the minimum, drawn in the average colour.
  Draw(Vertex(10, 10), Vertex(10, 19), Vertex(17, 10), TextureSurface(&texture_));
  EXPECT_EQ(At(11, 11) & 0xFF, 0x33u);
  // Doubled area 64: textured.
  Clear();
  Draw(Vertex(10, 10), Vertex(10, 18), Vertex(18, 10), TextureSurface(&texture_));
  EXPECT_NE(At(11, 11) & 0xFF, 0x33u);
  // A blended texture's average colour is blended; the caller's alpha is ignored.
  Clear(0x00010000);
  texture_.drawMode = 2;
  Draw(Vertex(10, 10), Vertex(10, 19), Vertex(17, 10), TextureSurface(&texture_), 0);
  EXPECT_EQ(At(11, 11) >> 16, 1u);
}

TEST_F(TexturedTriangleTest, PerspectiveOnlyWhenDepthsDifferByMoreThanTheThreshold) {
  ctx_.perspectiveTexturing = 1;
  struct Case {
    int32_t threshold, depthC;
    bool perspective;
  } cases[] = {{0, 100, false}, {0, 101, true}, {100, 400, true}, {100000, 400, false}};
  for (const Case& k : cases) {
    ctx_.perspectiveThreshold = k.threshold;
    Draw(Vertex(10, 10, 100), Vertex(10, 60, 100), Vertex(60, 10, k.depthC),
         TextureSurface(&texture_));
    EXPECT_EQ(R().texUMask == texture_.uMask, k.perspective) << k.threshold << " " << k.depthC;
  }
  ctx_.perspectiveTexturing = 0;
  ctx_.perspectiveThreshold = 0;
  Draw(Vertex(10, 10, 100), Vertex(10, 60, 100), Vertex(60, 10, 400), TextureSurface(&texture_));
  EXPECT_EQ(R().texUMask, texture_.uMask >> 4);
}

TEST_F(RasterTest, WireframeOutlinesInsteadOfFilling) {
  ctx_.wireframe = 1;
  Draw(Vertex(10, 10), Vertex(10, 50), Vertex(50, 10), 3);
  EXPECT_EQ(At(20, 10) & 0xFF, 255u);  // the line colour
  EXPECT_EQ(At(10, 20) & 0xFF, 255u);
  EXPECT_EQ(At(20, 20), 0u);  // inside stays empty
}
