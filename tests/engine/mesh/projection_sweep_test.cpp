// The mesh path and the context's own entry points project and cull alike:
// the vertex pass stores for every vertex what ProjectPoint computes for the
// same view point, and a triangle drawn through DrawTriangleList leaves the
// same pixels as the same triangle projected with ProjectPoint and handed to
// DrawTriangle, with culling on and off.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_test_support.h"
#include "engine/render/render_context.h"
#include "engine/render/render_internal.h"

using namespace tessalo;

namespace {

using meshtest::ArmletFixture;

int16_t Saturated(int32_t v) { return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

class ProjectionSweepTest : public ArmletFixture {
 protected:
  void SetUp() override {
    ArmletFixture::SetUp();
    ASSERT_EQ(RenderContextCreate(ctx, -64, -4095, 60), 1);
    camera = Transform{{16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, 0, 0, 0};  // view = model
    ctx.camera = &camera;
    ctx.faceColour = 0xE4;
    ctx.faceShade = 200;
  }
  void TearDown() override {
    MeshFree(mesh);
    RenderContextFree(ctx);
    ArmletFixture::TearDown();
  }

  // One mesh of the given points, one face (0, 1, 2) when there are three
  // or more, drawn untextured.
  void DrawPoints(const std::vector<Vec3>& points) {
    MeshFree(mesh);
    const int32_t faces = points.size() >= 3 ? 1 : 0;
    ASSERT_EQ(MeshCreate(mesh, 0, int32_t(points.size()), 0, faces), 1);
    for (size_t i = 0; i < points.size(); ++i)
      MeshSetVertex(mesh, int32_t(i), points[i].x, points[i].y, points[i].z);
    if (faces) MeshSetFace(mesh, 0, 0, 1, 2);
    ASSERT_EQ(MeshBuildTriangleLists(mesh, nullptr, 0), 1);
    DrawTriangleList(ctx, mesh, nullptr);
  }

  std::vector<PackedPixel> TakeBackBuffer() {
    std::vector<PackedPixel> pixels(ctx.backBuffer, ctx.backBuffer + kScreenPixels);
    for (int32_t i = 0; i < kScreenPixels; ++i) ctx.backBuffer[i] = 0;
    return pixels;
  }

  RenderContext ctx{};
  Transform camera{};
  Mesh mesh{};
};

TEST_F(ProjectionSweepTest, VertexPassStoresWhatProjectPointComputes) {
  // Depths around both limits and in between, sides around every screen
  // edge and out to the 16-bit extremes (whose products wrap alike).
  const int32_t depths[] = {-63, -64, -65, -100, -301, -1000, -2047, -4000, -4094,
                            -4095, -4096, -8000, -32768};
  const int32_t sides[] = {-32768, -20000, -3000, -701, -300, -121, -1, 0,
                           1,      119,    120,   300,  3000, 32767};
  std::vector<Vec3> points;
  for (int32_t z : depths)
    for (int32_t y : sides)
      for (int32_t x : sides) points.push_back({x, y, z});
  ASSERT_EQ(SetRenderBuffers(ctx, int32_t(points.size()), 0), 1);
  DrawPoints(points);
  const ViewVertex* store = RasterizerOf(ctx).vertexStore;

  int projected = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    const ViewVertex& v = store[i];
    Vec3 out{};
    const int32_t code = ProjectPoint(ctx, p, out);
    SCOPED_TRACE(testing::Message() << "view point " << p.x << ", " << p.y << ", " << p.z);
    EXPECT_EQ(v.x, p.x);
    EXPECT_EQ(v.y, p.y);
    EXPECT_EQ(v.depth, Saturated(-p.z));
    if (p.z > ctx.near) {
      EXPECT_EQ(v.clipCode, code);  // both the plain ClipCode
    } else if (p.z < ctx.far) {
      EXPECT_EQ(v.clipCode, kClipFar);
      EXPECT_NE(code & kClipFar, 0);
    } else if (p.z == ctx.far) {
      // The one place where they part, as each is specified: the vertex
      // pass keeps a vertex on the far limit, ProjectPoint refuses it.
      EXPECT_EQ(v.clipCode & kClipFar, 0);
      EXPECT_NE(code & kClipFar, 0);
    } else {
      EXPECT_EQ(v.clipCode, code);
      EXPECT_EQ(v.screenX, Saturated(out.x));
      EXPECT_EQ(v.screenY, Saturated(out.y));
      EXPECT_EQ(int32_t(v.depth), out.z);
      ++projected;
    }
  }
  EXPECT_EQ(projected, 8 * 14 * 14);  // -64 down to -4094
}

TEST_F(ProjectionSweepTest, VertexPassTransformsAsTransformPoint) {
  // Cameras whose entries fit 16 bits (rotations in Q14, the 16-bit
  // extremes) and cameras with larger ones (scaled), with translations:
  // the store holds TransformPoint's view point (saturated to 16 bits) for
  // vertices out to the 16-bit extremes, whose products and sums wrap.
  const Transform cameras[] = {
      {{16384, 0, 0, 0, 16384, 0, 0, 0, 16384}, 0, 0, -500},
      {{11585, -11585, 0, 11585, 11585, 0, 0, 0, 16384}, 7, -3, -900},  // 45 degrees about z
      {{0, 0, -16384, 0, 16384, 0, 16384, 0, 0}, -40, 12, -2000},       // 90 degrees about y
      {{32767, -32768, 1, -1, 32767, -32768, 0, 5, -32768}, 100, -100, -300},
      {{32768, 0, 0, 0, 32768, 0, 0, 0, 32768}, 0, 0, -1000},         // scaled by 2
      {{16384, 0, 0, 0, 16384, 0, 0, 0, -40000}, 3, 4, 5},
      {{0x7FFFFFFF, -0x7FFFFFFF - 1, 70000, 1, 2, 3, -70000, 0, 16384}, 0x7FFFFFFF, 0, -100},
  };
  const int32_t coords[] = {-32768, -32767, -1000, -1, 0, 1, 999, 32767};
  std::vector<Vec3> points;
  for (int32_t z : coords)
    for (int32_t y : coords)
      for (int32_t x : coords) points.push_back({x, y, z});
  ASSERT_EQ(SetRenderBuffers(ctx, int32_t(points.size()), 0), 1);
  auto saturated = [](int64_t v) { return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); };
  for (const Transform& cam : cameras) {
    camera = cam;
    DrawPoints(points);
    const ViewVertex* store = RasterizerOf(ctx).vertexStore;
    for (size_t i = 0; i < points.size(); ++i) {
      Vec3 view{};
      TransformPoint(camera, points[i], view);
      SCOPED_TRACE(testing::Message() << "camera m0 " << cam.m[0] << ", m8 " << cam.m[8]
                                      << ", point " << points[i].x << ", " << points[i].y
                                      << ", " << points[i].z);
      ASSERT_EQ(store[i].x, saturated(view.x));
      ASSERT_EQ(store[i].y, saturated(view.y));
      ASSERT_EQ(store[i].depth, saturated(-int64_t(view.z)));
    }
  }
}

TEST_F(ProjectionSweepTest, TrianglesCullAndDrawAlikeThroughBothPaths) {
  // Corners between the limits whose screen positions fit the store's 16
  // bits: some on screen, some beyond one or more edges.
  ASSERT_EQ(SetRenderBuffers(ctx, 3, 0), 1);
  std::mt19937 rng(22);
  auto corner = [&]() {
    const int32_t z = -int32_t(64 + rng() % 3900);
    const int32_t reach = 2 * -z;
    const int32_t x = int32_t(rng() % uint32_t(2 * reach + 1)) - reach;
    const int32_t y = int32_t(rng() % uint32_t(2 * reach + 1)) - reach;
    return Vec3{x, y, z};
  };
  int drawn[2] = {0, 0}, empty[2] = {0, 0};
  for (int t = 0; t < 300; ++t) {
    const std::vector<Vec3> points = {corner(), corner(), corner()};
    ScreenVertex sv[3] = {};
    for (int k = 0; k < 3; ++k) {
      Vec3 out{};
      sv[k].clipCode = ProjectPoint(ctx, points[k], out);
      sv[k].x = out.x;
      sv[k].y = out.y;
      sv[k].depth = out.z;
      sv[k].shade = ctx.faceShade;
    }
    for (int cullingOff = 0; cullingOff < 2; ++cullingOff) {
      SCOPED_TRACE(testing::Message() << "triangle " << t << ", cullingOff " << cullingOff);
      ctx.cullingOff = uint8_t(cullingOff);
      DrawPoints(points);
      const std::vector<PackedPixel> viaMesh = TakeBackBuffer();
      DrawTriangle(ctx, sv[0], sv[1], sv[2], ctx.faceColour, 0);
      const std::vector<PackedPixel> viaContext = TakeBackBuffer();
      ASSERT_EQ(viaMesh, viaContext);
      bool any = false;
      for (PackedPixel w : viaMesh) any = any || w != 0;
      ++(any ? drawn : empty)[cullingOff];
    }
  }
  // Both outcomes occur, and culling off draws the back faces as well.
  EXPECT_GT(drawn[0], 20);
  EXPECT_GT(empty[0], 20);
  EXPECT_GT(drawn[1], drawn[0] + 20);
}

}  // namespace
