// Near-plane clipping: the cut points, their projection and clip codes, the
// second triangle of two visible vertices, and vertices far behind the camera
// or far to the side.
#include "raster_fixture.h"

using namespace tessalo;

namespace {

class ClipTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ctx_.near = -kNear;
  }
  // The exact cut of edge p-q with the plane, in view space.
  static double Cut(const ScreenVertex& p, const ScreenVertex& q, int32_t ScreenVertex::*f) {
    double t = static_cast<double>(p.depth - kNear) / (p.depth - q.depth);
    return p.*f + t * (q.*f - p.*f);
  }
  // Screen position of a view point projected with focal length kFocal.
  static ScreenVertex Project(int32_t x, int32_t y, int32_t depth) {
    return Vertex(120 + x * kFocal / depth, 160 - y * kFocal / depth, depth);
  }
  void ExpectCut(const ScreenVertex& got, const ScreenVertex& p, const ScreenVertex& q) {
    double x = Cut(p, q, &ScreenVertex::x), y = Cut(p, q, &ScreenVertex::y);
    double scale = static_cast<double>(kNearScale) / 65536;
    // The cut is truncated to whole view units, then scaled and truncated.
    double tolerance = 1.5 * scale + 1;
    EXPECT_NEAR(got.x, 120 + x * scale, tolerance);
    EXPECT_NEAR(got.y, 160 - y * scale, tolerance);
    EXPECT_EQ(got.depth, kNear);
    EXPECT_NEAR(got.shade, Cut(p, q, &ScreenVertex::shade), 1.5);
    EXPECT_NEAR(got.u, Cut(p, q, &ScreenVertex::u), 1.5);
    EXPECT_NEAR(got.v, Cut(p, q, &ScreenVertex::v), 1.5);
  }
  static constexpr int32_t kNear = 64;
  static constexpr int32_t kFocal = 100;                         // pixels at depth 1
  static constexpr int32_t kNearScale = kFocal * 65536 / kNear;  // 16.16 at the plane
};

}  // namespace

TEST_F(ClipTest, OneInsideMovesBothOtherVerticesOntoThePlane) {
  ScreenVertex a = Vertex(30, -20, 300, 200, 512, 0), b0 = Vertex(-40, 60, 10, 0, 0, 256),
               c0 = Vertex(80, 10, -50, 100, 256, 768);
  ScreenVertex b = b0, c = c0;
  ScreenVertex a0 = a;
  ClipNearOneInside(R(), &a, &b, &c, kNearScale);
  EXPECT_EQ(a.x, a0.x);  // a stays in view space
  ExpectCut(b, a0, b0);
  ExpectCut(c, a0, c0);
}

TEST_F(ClipTest, TwoInsideWritesTheSecondTriangle) {
  ScreenVertex a = Vertex(30, -20, 300, 200), b = Vertex(-40, 60, 150, 50),
               c0 = Vertex(80, 10, 20, 100);
  ScreenVertex c = c0;
  ClipExtraTriangle extra{nullptr, {}, nullptr};
  ClipNearTwoInside(R(), &a, &b, &c, &extra, kNearScale);
  EXPECT_EQ(extra.b, &b);
  EXPECT_EQ(extra.c, &c);
  ExpectCut(extra.vertex, b, c0);
  ExpectCut(c, a, c0);
}

TEST_F(ClipTest, CutPointsOnThePlaneCentreAndScreenEdges) {
  // A vertex exactly on the plane is its own cut point.
  ScreenVertex a = Vertex(64, -32, kNear, 77), b = Vertex(500, 500, 10), c = Vertex(-9, 9, 1);
  ClipNearOneInside(R(), &a, &b, &c, kNearScale);
  EXPECT_EQ(b.x, 120 + 100);
  EXPECT_EQ(b.y, 160 + 50);
  EXPECT_EQ(b.shade, 77);
  EXPECT_EQ(b.clipCode, 0);
  // Cut points at view x = y = 0 land on the screen centre; the others get
  // the screen bits of their clip code.
  struct Case {
    int32_t qx, qy, code;
  } cases[] = {{0, 0, 0},          {400, 0, kClipRight},   {-400, 0, kClipLeft},
               {0, 400, kClipTop}, {0, -400, kClipBottom}, {-400, 400, kClipLeft | kClipTop}};
  for (const Case& k : cases) {
    ScreenVertex p = Vertex(0, 0, 128), q = Vertex(k.qx * 2, k.qy * 2, 0), r = q;
    ClipNearOneInside(R(), &p, &q, &r, kNearScale);
    EXPECT_EQ(q.clipCode, k.code) << k.qx << ", " << k.qy;
    if (k.code == 0) {
      EXPECT_EQ(q.x, 120);
      EXPECT_EQ(q.y, 160);
    }
  }
}

TEST_F(ClipTest, VertexFarBehindAndWideViewCoordinatesStayExact) {
  // p.depth - q.depth is past the end of the reciprocal table.
  ScreenVertex a = Vertex(10, 10, 200, 0), b0 = Vertex(-3000, 900, -20000, 255),
               c0 = Vertex(20, -5, -100000, 0);
  ScreenVertex b = b0, c = c0;
  ClipNearOneInside(R(), &a, &b, &c, kNearScale);
  ExpectCut(b, a, b0);
  EXPECT_NEAR(c.x, 120 + Cut(a, c0, &ScreenVertex::x) * kNearScale / 65536.0, 3);
  // View coordinates beyond 32767: (q - p) x t needs 64 bits.
  ScreenVertex p = Vertex(0, 0, 128), q0 = Vertex(200000, -150000, 0), q = q0, r = q0;
  ClipNearOneInside(R(), &p, &q, &r, 65536);
  EXPECT_NEAR(q.x, 120 + 100000, 2);
  EXPECT_NEAR(q.y, 160 + 75000, 2);
  EXPECT_EQ(q.clipCode, kClipRight | kClipBottom);
}

TEST_F(ClipTest, TwoClippedTrianglesShareTheirEdgeWithoutGapOrOverlap) {
  struct Case {
    int32_t ax, ay, ad, bx, by, bd, cx, cy, cd;
  } cases[] = {
      {-60, -80, 200, 90, -40, 150, 10, 120, 10},
      {100, 100, 400, -150, 30, 90, -20, -90, -200},
      {0, -100, 70, 40, 60, 1000, -70, 20, 30},
  };
  for (const Case& k : cases) {
    ScreenVertex a = Vertex(k.ax, k.ay, k.ad), b = Vertex(k.bx, k.by, k.bd),
                 c = Vertex(k.cx, k.cy, k.cd);
    ClipExtraTriangle extra{nullptr, {}, nullptr};
    ClipNearTwoInside(R(), &a, &b, &c, &extra, kNearScale);
    ASSERT_NE(extra.b, nullptr);
    // The caller projects the vertices that stayed.
    ScreenVertex pa = Project(k.ax, k.ay, k.ad), pb = Project(k.bx, k.by, k.bd);
    std::vector<uint8_t> first = Coverage(pa, pb, c);
    std::vector<uint8_t> second = Coverage(pb, extra.vertex, c);
    int32_t total = 0;
    for (int32_t y = 0; y < 320; ++y) {
      int32_t firstX = -1, lastX = -1;
      for (int32_t x = 0; x < 240; ++x) {
        int n = first[y * 240 + x] + second[y * 240 + x];
        ASSERT_LE(n, 1) << "overlap at " << x << ", " << y;
        if (n) {
          if (firstX < 0) firstX = x;
          lastX = x;
          ++total;
        }
      }
      // The clipped quad is convex: no gap inside a row.
      for (int32_t x = firstX; firstX >= 0 && x <= lastX; ++x) {
        ASSERT_EQ(first[y * 240 + x] + second[y * 240 + x], 1) << "gap at " << x << ", " << y;
      }
    }
    EXPECT_GT(total, 500);
  }
}
