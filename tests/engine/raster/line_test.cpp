// Depth-buffered lines: the excluded end, clipping, the depth test.
#include "raster_fixture.h"

using namespace tessalo;

namespace {

std::vector<std::pair<int32_t, int32_t>> Lit(const std::vector<uint32_t>& back,
                                             uint32_t background = 0) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t i = 0; i < 240 * 320; ++i) {
    if (back[i] != background) out.push_back({i % 240, i / 240});
  }
  return out;
}

}  // namespace

TEST_F(RasterTest, LinesExcludeTheEndWithTheLargerMajorCoordinate) {
  using Pixels = std::vector<std::pair<int32_t, int32_t>>;
  auto row10 = [] {
    Pixels p;
    for (int32_t x = 10; x < 20; ++x) p.push_back({x, 10});
    return p;
  }();
  struct Case {
    int32_t x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {10, 10, 20, 10, row10},
      {20, 10, 10, 10, row10},
      {5, -5, 5, 5, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}}},
      // |dx| = |dy| is stepped along x: the x end is left out.
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {3, 0, 0, 3, {{2, 1}, {1, 2}, {0, 3}}},  // drawn from (0, 3)
      // The minor coordinate is truncated.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {235, 318, 245, 322, {{235, 318}, {236, 318}, {237, 318}, {238, 319}, {239, 319}}},
      {7, 7, 7, 7, {}},
  };
  for (const Case& k : cases) {
    Clear();
    RasterizeLine(R(), k.x0, k.y0, 100, k.x1, k.y1, 100);
    EXPECT_EQ(Lit(back_), k.expected) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
  }
  // The pixel word: inverse depth, lineShade 255 as level 31, lineColour.
  Clear();
  RasterizeLine(R(), 10, 10, 100, 20, 10, 100);
  EXPECT_EQ(At(10, 10), ((ReciprocalTable[100] << 13) & 0xFFFF0000u) | 0x1FFF);
}

TEST_F(RasterTest, LinesAreDepthTestedAndRejectInvalidDepths) {
  RasterizeLine(R(), 0, 5, 8192, 100, 5, 100);
  RasterizeLine(R(), 0, 5, 100, 100, 5, 8192);
  RasterizeLine(R(), 0, 5, -1, 100, 5, 100);
  EXPECT_EQ(CountWritten(), 0);
  // A line behind a triangle leaves it; one in front replaces it.
  Draw(Vertex(0, 0, 200), Vertex(0, 100, 200), Vertex(100, 0, 200), 0x11);
  uint32_t triangle = At(20, 5);
  RasterizeLine(R(), 0, 5, 400, 50, 5, 400);
  EXPECT_EQ(At(20, 5), triangle);
  RasterizeLine(R(), 0, 5, 150, 50, 5, 150);
  EXPECT_EQ(At(20, 5) & 0xFF, 255u);
  // Lines far off the screen, crossing it: only on-screen pixels, no stray writes.
  Clear();
  RasterizeLine(R(), -5000, -3000, 100, 6000, 4000, 200);
  RasterizeLine(R(), 100000, 7, 100, -100000, 9, 100);
  for (auto [x, y] : Lit(back_)) {
    EXPECT_TRUE(x >= 0 && x < 240 && y >= 0 && y < 320);
  }
  EXPECT_GT(CountWritten(), 200);
}
