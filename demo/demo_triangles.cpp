// Slots 5 to 8: triangles drawn directly with DrawTriangle (one flat and one
// textured), a turning cube of flat triangles, the same cube textured, and
// the cube as a mesh drawn with DrawTriangleList.
#include "demo/demo_motion.h"
#include "demo/demos.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

int CreateContext() { return RenderContextCreate(AppContext(), -64, -4095, 70); }

// Cube of slot 6, corners x 50.
constexpr int8_t kFlatCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1},
                                       {-1, 1, -1},  {1, 1, -1},  {-1, 1, 1},  {1, 1, 1}};
constexpr uint8_t kFlatFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {0, 4, 5}, {0, 5, 1},
                                       {0, 2, 6}, {0, 6, 4}, {7, 5, 4}, {7, 4, 6},
                                       {7, 3, 1}, {7, 1, 5}, {7, 6, 2}, {7, 2, 3}};

// The turning cube's camera, owned by the slot.
Transform g_camera;
Angle g_cubeAngles[3];

void ResetAngles() { g_cubeAngles[0] = g_cubeAngles[1] = g_cubeAngles[2] = 0; }

void TurnCamera() { CubeCamera(g_camera, g_cubeAngles); }

void AdvanceAngles() { CubeAdvance(g_cubeAngles); }

// Transforms and projects the eight corners of a cube into screen vertices.
void ProjectCorners(RenderContext& ctx, const int8_t corners[8][3], ScreenVertex out[8]) {
  for (int32_t i = 0; i < 8; ++i) {
    const Vec3 local = {corners[i][0] * 50, corners[i][1] * 50, corners[i][2] * 50};
    Vec3 view, screen = {0, 0, 0};
    TransformPoint(g_camera, local, view);
    const int32_t code = ProjectPoint(ctx, view, screen);
    out[i] = {screen.x, screen.y, screen.z, code, 255, 0, 0};
  }
}

int Finish(RenderContext& ctx, const char* title) {
  DrawText(ctx, title, 0, 16);
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 5: direct triangles -------------------------------------------------

Texture g_frog;

int DirectStart() {
  if (!CreateContext()) return 0;
  return LoadDemoTexture(g_frog, "FrogW.tga", 0);
}

int DirectFrame() {
  RenderContext& ctx = AppContext();
  const ScreenVertex a = {80, 50, 100, 0, 120, 0, 0};
  const ScreenVertex b = {50, 150, 100, 0, 255, 0, 0};
  const ScreenVertex c = {120, 250, 100, 0, 0, 0, 0};
  DrawTriangle(ctx, a, b, c, 248, 0);
  const ScreenVertex ta = {180, 50, 100, 0, 100, 0, 256};
  const ScreenVertex tb = {150, 180, 100, 0, 200, 0, 0};
  const ScreenVertex tc = {230, 200, 100, 0, 255, 256, 0};
  DrawTriangle(ctx, ta, tb, tc, &g_frog);
  return Finish(ctx, "Direct draw triangle demo");
}

void DirectStop() {
  FreeDemoTextures(&g_frog, 1);
  RenderContextFree(AppContext());
}

// ---- Slot 6: untextured cube ----------------------------------------------------

uint8_t g_sideColours[6];

int FlatCubeStart() {
  if (!CreateContext()) return 0;
  for (uint8_t& colour : g_sideColours) {
    const uint32_t first = RandomBits(), second = RandomBits(), third = RandomBits();
    colour = uint8_t((third & 0xC0) | ((second >> 2) & 0x38) | ((first >> 5) & 7));
  }
  ResetAngles();
  AppContext().camera = &g_camera;
  return 1;
}

int FlatCubeFrame() {
  RenderContext& ctx = AppContext();
  TurnCamera();
  AdvanceAngles();
  ScreenVertex v[8];
  ProjectCorners(ctx, kFlatCorners, v);
  for (int32_t n = 0; n < 12; ++n) {
    const uint8_t* f = kFlatFaces[n];
    DrawTriangle(ctx, v[f[0]], v[f[1]], v[f[2]], g_sideColours[n / 2], 0);
  }
  return Finish(ctx, "Untextured triangle demo");
}

void ContextStop() { RenderContextFree(AppContext()); }

// ---- Slot 7: textured cube ------------------------------------------------------

Texture g_cubeTextures[6];

int TexturedCubeStart() {
  if (!CreateContext()) return 0;
  Texture* t = g_cubeTextures;
  if (!LoadDemoTexture(t[0], "Wood.tga", 0) || !LoadDemoTexture(t[1], "Gnd1.tga", 0) ||
      !LoadDemoTexture(t[2], "Gnd2.tga", 0) || !LoadDemoTexture(t[3], "Glass1.tga", 0) ||
      !LoadDemoTexture(t[4], "Lin.tga", 0) || !LoadDemoTexture(t[5], "Water.tga", 0))
    return 0;
  ResetAngles();
  RenderContext& ctx = AppContext();
  ctx.camera = &g_camera;
  ctx.perspectiveTexturing = 1;
  return 1;
}

int TexturedCubeFrame() {
  RenderContext& ctx = AppContext();
  TurnCamera();
  AdvanceAngles();
  ScreenVertex v[8];
  ProjectCorners(ctx, kTexturedCubeCorners, v);
  for (int32_t n = 0; n < 12; ++n) {
    const uint8_t* f = kTexturedCubeFaces[n];
    const int16_t* uv = kTexturedCubeUv[kTexturedCubeUvKind[n]];
    ScreenVertex corner[3] = {v[f[0]], v[f[1]], v[f[2]]};
    for (int32_t k = 0; k < 3; ++k) {
      corner[k].u = uv[2 * k];
      corner[k].v = uv[2 * k + 1];
    }
    DrawTriangle(ctx, corner[0], corner[1], corner[2], &g_cubeTextures[n / 2]);
  }
  return Finish(ctx, "Textured DrawTriangle Demo (1)");
}

void TexturedCubeStop() {
  FreeDemoTextures(g_cubeTextures, 6);
  RenderContextFree(AppContext());
}

// ---- Slot 8: triangle list ----------------------------------------------------

TextureList g_listTextures;
Mesh g_cube;

int ListCubeStart() {
  if (!CreateContext()) return 0;
  if (!TextureListInit(g_listTextures, 1)) return 0;
  if (!TextureListLoad(g_listTextures, "Tga24/Wood.tga", nullptr)) return 0;
  if (!MeshCreate(g_cube, 0, 8, kFormatTexCoords, 12)) return 0;
  for (int32_t i = 0; i < 8; ++i)
    MeshSetVertex(g_cube, i, kTexturedCubeCorners[i][0] * 50, kTexturedCubeCorners[i][1] * 50,
                  kTexturedCubeCorners[i][2] * 50);
  for (int32_t n = 0; n < 12; ++n) {
    const uint8_t* f = kTexturedCubeFaces[n];
    MeshSetFace(g_cube, n, f[0], f[1], f[2]);
    MeshSetTexCoords(g_cube, n, kTexturedCubeUv[kTexturedCubeUvKind[n]]);
  }
  if (!MeshBuildTriangleLists(g_cube, nullptr, 0)) return 0;
  RenderContext& ctx = AppContext();
  if (!SetRenderBuffers(ctx, 8, 0)) return 0;
  ResetAngles();
  ctx.camera = &g_camera;
  ctx.perspectiveTexturing = 1;
  return 1;
}

int ListCubeFrame() {
  RenderContext& ctx = AppContext();
  TurnCamera();
  if (DrawTriangleList(ctx, g_cube, &g_listTextures) != 0) return 0;
  AdvanceAngles();
  return Finish(ctx, "DrawTriangleList demo");
}

void ListCubeStop() {
  TextureListFree(g_listTextures);
  MeshFree(g_cube);
  RenderContextFree(AppContext());
}

}  // namespace

void CubeCamera(Transform& camera, const Angle angles[3]) {
  TransformIdentity(camera);
  TransformMove(camera, 0, 0, -200);
  TransformRotateX(camera, angles[0]);
  TransformRotateY(camera, angles[1]);
  TransformRotateZ(camera, angles[2]);
}

void CubeAdvance(Angle angles[3]) {
  angles[0] = Turn(angles[0], 15);
  angles[1] = Turn(angles[1], 20);
  angles[2] = Turn(angles[2], 25);
}

void DirectTriangleDemoSlot(DemoSlot& slot) {
  slot = {DirectStart, DirectFrame, DemoPresent, DirectStop};
}
void UntexturedCubeDemoSlot(DemoSlot& slot) {
  slot = {FlatCubeStart, FlatCubeFrame, DemoPresent, ContextStop};
}
void TexturedCubeDemoSlot(DemoSlot& slot) {
  slot = {TexturedCubeStart, TexturedCubeFrame, DemoPresent, TexturedCubeStop};
}
void TriangleListDemoSlot(DemoSlot& slot) {
  slot = {ListCubeStart, ListCubeFrame, DemoPresent, ListCubeStop};
}

}  // namespace tessalo
