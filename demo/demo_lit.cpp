// Slots 9 to 13: meshes from the archive, lit on the processor every frame.
// Two spheres (one lighting the other), the torus knot with its eight display
// modes, the spindle with six textures, the house with transparent windows
// sorted by depth, and the car cut by a movable clipping plane.
#include "demo/demo_meshes.h"
#include "demo/demo_motion.h"
#include "demo/demos.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

// ---- Shared state of the running lit demo ------------------------------------

// Only one slot runs at a time, so the lit demos share one set of records.
MeshFile g_file;
TextureList g_textures;
Mesh g_mesh;        // the demo's mesh (sphere A in slot 9)
Mesh g_second;      // sphere B in slot 9
int16_t* g_normals; // three Q14 values per lit vertex or face
Transform g_object;
Transform g_secondObject;
Angle g_angle[6];  // object angles; in slot 9 also sphere B's orbit (3..5)
Angle g_spin[3];   // sphere B's own turn in slot 9
int32_t g_time;

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// The light vector: from the light point to the object, in the object's frame.
Vec3 LightInObject(const Transform& t, int32_t lx, int32_t ly, int32_t lz) {
  Vec3 l = {SubWrap(t.tx, lx), SubWrap(t.ty, ly), SubWrap(t.tz, lz)};
  Normalize(l);
  Vec3 local;
  TransformVectorInverse(t, l, local);
  return local;
}

int32_t Dot(const int16_t* n, const Vec3& l) {
  return AddWrap(AddWrap(MulWrap(n[0], l.x), MulWrap(n[1], l.y)), MulWrap(n[2], l.z));
}

// Allocates the vertex-normal buffer of the mesh. 0 when out of memory.
int VertexNormals(Mesh& mesh) {
  g_normals = static_cast<int16_t*>(Malloc(mesh.vertexCount * 6));
  if (g_normals == nullptr) return 0;
  MeshVertexNormals(mesh, g_normals, 3);
  return 1;
}

void SetAllVertexShades(Mesh& mesh, int32_t shade) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) MeshSetShade(mesh, i, shade);
}

void StopLit() {
  MeshFree(g_mesh);
  MeshFree(g_second);
  Free(g_normals);
  g_normals = nullptr;
  TextureListFree(g_textures);
  RenderContextFree(AppContext());
}

// Start of every lit demo: the context, an empty second mesh and no normals,
// then the texture list.
int BeginStart(int32_t fov, int32_t listCapacity) {
  MemSet(&g_mesh, 0, sizeof(Mesh));
  MemSet(&g_second, 0, sizeof(Mesh));
  MemSet(&g_textures, 0, sizeof(TextureList));
  g_normals = nullptr;
  for (Angle& a : g_angle) a = 0;
  for (Angle& a : g_spin) a = 0;
  g_time = 0;
  if (!RenderContextCreate(AppContext(), -64, -4095, fov)) return 0;
  return TextureListInit(g_textures, listCapacity);
}

// ---- Mode cycling --------------------------------------------------------------

struct ModeCycle {
  int32_t counter;
  int32_t modes;           // 4 or 8
  int32_t timer;           // frames the message still shows
  uint8_t messageSet;      // a mode message was set since Start: no titles
  const char* message;
};

ModeCycle g_cycle;

void ResetCycle(int32_t modes, int32_t counter) {
  g_cycle.counter = counter;
  g_cycle.modes = modes;
  g_cycle.timer = 0;
  g_cycle.messageSet = 0;
  g_cycle.message = nullptr;
}

// Up or Down advances the mode; returns 1 when it did.
int ModeKey() {
  if (!ActionPressed(kActionUp) && !ActionPressed(kActionDown)) return 0;
  g_cycle.counter = (g_cycle.counter + 1) % g_cycle.modes;
  g_cycle.timer = 100;
  g_cycle.messageSet = 1;
  g_env->lastKey = 0;
  return 1;
}

void ShowModeMessage(RenderContext& ctx, int32_t y) {
  if (g_cycle.timer <= 0) return;
  DrawText(ctx, g_cycle.message, 0, y);
  --g_cycle.timer;
}

// The four-mode cycle of slots 9 and 12.
void ApplyFourModes(RenderContext& ctx) {
  switch (g_cycle.counter) {
    case 0:
      ctx.texturesOff = 1;
      g_cycle.message = "Untextured Mode";
      break;
    case 1:
      ctx.wireframe = 1;
      g_cycle.message = "Wireframe Mode";
      break;
    case 2:
      ctx.cullingOff = 1;
      g_cycle.message = "Culling OFF";
      break;
    default:
      ctx.texturesOff = 0;
      ctx.wireframe = 0;
      ctx.cullingOff = 0;
      g_cycle.message = "Textured mode";
      break;
  }
}

int TitlesShown(const RenderContext& ctx, int32_t limit) {
  return ctx.frameCount < limit && !g_cycle.messageSet;
}

// ---- Slot 9: two spheres --------------------------------------------------------

int32_t g_litFaces;  // faces of sphere A with a normal (at most 180)

int SpheresStart() {
  if (!BeginStart(70, 2)) return 0;
  if (!LoadDemoMesh(g_file, kLitSphereMesh, g_mesh, &g_textures)) return 0;
  g_normals = static_cast<int16_t*>(Malloc(g_mesh.faceCount * 6));
  if (g_normals == nullptr) return 0;
  g_litFaces = Min(180, g_mesh.faceCount);
  for (int32_t f = 0; f < g_litFaces; ++f) {
    const FaceIndices i = MeshGetFace(g_mesh, f);
    Vec3 n;
    FaceNormal(MeshGetVertex(g_mesh, i.a), MeshGetVertex(g_mesh, i.b),
               MeshGetVertex(g_mesh, i.c), n);
    Normalize(n);
    int16_t* out = g_normals + 3 * f;
    out[0] = int16_t(n.x);
    out[1] = int16_t(n.y);
    out[2] = int16_t(n.z);
  }
  if (!LoadDemoMesh(g_file, kLightSphereMesh, g_second, &g_textures)) return 0;
  const int32_t most =
      g_mesh.vertexCount > g_second.vertexCount ? g_mesh.vertexCount : g_second.vertexCount;
  if (!SetRenderBuffers(AppContext(), most, 0)) return 0;
  ResetCycle(4, 0);
  return 1;
}

int SpheresFrame() {
  RenderContext& ctx = AppContext();
  if (ModeKey()) ApplyFourModes(ctx);
  Angle* a = g_angle;
  TransformIdentity(g_object);
  TransformMove(g_object, 0, 0, -300);
  TransformRotateX(g_object, a[0]);
  TransformRotateY(g_object, a[1]);
  TransformRotateZ(g_object, a[2]);
  a[0] = Turn(a[0], 15);
  a[1] = Turn(a[1], 20);
  a[2] = Turn(a[2], 25);
  // B circles A (a[3..5] turn its orbit) and turns about itself (g_spin).
  TransformIdentity(g_secondObject);
  TransformMove(g_secondObject, 0, 0, -300);
  TransformRotateX(g_secondObject, a[3]);
  TransformRotateY(g_secondObject, a[4]);
  TransformRotateZ(g_secondObject, a[5]);
  TransformMove(g_secondObject, 160, 0, 0);
  TransformRotateX(g_secondObject, g_spin[0]);
  TransformRotateY(g_secondObject, g_spin[1]);
  TransformRotateZ(g_secondObject, g_spin[2]);
  a[3] = Turn(a[3], -35);
  a[4] = Turn(a[4], 30);
  a[5] = Turn(a[5], -25);
  g_spin[0] = Turn(g_spin[0], 55);
  g_spin[1] = Turn(g_spin[1], -30);
  g_spin[2] = Turn(g_spin[2], 35);

  // B pulses between 80 and 255 and lights A from where it is.
  const int32_t pulse =
      (((Sin(MulWrap(ctx.frameCount, 512)) * 175) + 2867200) >> 15) + 80;
  for (int32_t i = 0; i < Min(42, g_second.vertexCount); ++i) MeshSetShade(g_second, i, pulse);
  const Vec3 l = LightInObject(g_object, g_secondObject.tx, g_secondObject.ty,
                               g_secondObject.tz);
  for (int32_t f = 0; f < g_litFaces; ++f) {
    const int32_t d = Dot(g_normals + 3 * f, l);
    int32_t shade = 100;
    if (d < 0) shade = Min(255, 100 + ((pulse * ((-d) >> 20) * 155) >> 16));
    MeshSetShade(g_mesh, f, shade);
  }
  ctx.camera = &g_object;
  DrawTriangleList(ctx, g_mesh, &g_textures);
  ctx.camera = &g_secondObject;
  DrawTriangleList(ctx, g_second, &g_textures);

  if (TitlesShown(ctx, 300)) {
    DrawText(ctx, "DrawTriangleList", 0, 15);
    DrawText(ctx, "+ Face Lightening demo", 0, 30);
    DrawText(ctx, "Up/Down key change display mode", 0, 45);
  }
  ShowModeMessage(ctx, 30);
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 10: torus knot ----------------------------------------------------------

void PositionNormals(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    Vec3 n = MeshGetVertex(mesh, i);
    Normalize(n);
    int16_t* out = g_normals + 3 * i;
    out[0] = int16_t(n.x);
    out[1] = int16_t(n.y);
    out[2] = int16_t(n.z);
  }
}

// The eight-mode cycle of slot 10.
void ApplyEightModes(RenderContext& ctx) {
  switch (g_cycle.counter) {
    case 0:
      ctx.texturesOff = 0;
      SetAllVertexShades(g_mesh, 255);
      g_cycle.message = "Textured not lighted";
      break;
    case 1:
      MeshVertexNormals(g_mesh, g_normals, 3);
      g_cycle.message = "Textured light mode 0";
      break;
    case 2:
      PositionNormals(g_mesh);
      g_cycle.message = "Textured light mode 1";
      break;
    case 3:
      ctx.wireframe = 1;
      g_cycle.message = "Wireframe Mode";
      break;
    case 4:
      ctx.cullingOff = 1;
      g_cycle.message = "Culling OFF";
      break;
    case 5:
      ctx.cullingOff = 0;
      ctx.wireframe = 0;
      ctx.texturesOff = 1;
      SetAllVertexShades(g_mesh, 255);
      g_cycle.message = "Untextured not lighted";
      break;
    case 6:
      MeshVertexNormals(g_mesh, g_normals, 3);
      g_cycle.message = "Untextured light mode 0";
      break;
    default:
      PositionNormals(g_mesh);
      g_cycle.message = "Untextured light mode 1";
      break;
  }
}

int KnotStart() {
  if (!BeginStart(70, 1)) return 0;
  if (!LoadDemoMesh(g_file, kKnotMesh, g_mesh, &g_textures)) return 0;
  if (!VertexNormals(g_mesh)) return 0;
  RenderContext& ctx = AppContext();
  if (!SetRenderBuffers(ctx, g_mesh.vertexCount, 0)) return 0;
  ClearBackBuffer(ctx, 2);
  ResetCycle(8, 1);
  return 1;
}

int KnotFrame() {
  RenderContext& ctx = AppContext();
  if (ModeKey()) ApplyEightModes(ctx);
  KnotMotion(g_object, g_angle);
  if (g_cycle.counter != 0 && g_cycle.counter != 5) KnotLight(g_mesh, g_normals, g_object);
  ctx.camera = &g_object;
  DrawTriangleList(ctx, g_mesh, &g_textures);
  if (TitlesShown(ctx, 300)) {
    DrawText(ctx, "Vertex Lightening demo", 0, 15);
    DrawText(ctx, "Torus Knot: 2000 faces", 0, 30);
    DrawText(ctx, "Up/Down key change display mode", 0, 45);
  }
  ShowModeMessage(ctx, 15);
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 11: spindle ---------------------------------------------------------------

int SpindleStart() {
  if (!BeginStart(70, 6)) return 0;
  if (!LoadDemoMesh(g_file, kSpindleMesh, g_mesh, &g_textures)) return 0;
  if (!VertexNormals(g_mesh)) return 0;
  RenderContext& ctx = AppContext();
  if (!SetRenderBuffers(ctx, g_mesh.vertexCount, 0)) return 0;
  ClearBackBuffer(ctx, 2);
  return 1;
}

int SpindleFrame() {
  RenderContext& ctx = AppContext();
  g_time = (g_time + 70) & 32767;  // Sin(t >> 2) repeats after 4 turns
  g_angle[0] = Turn(g_angle[0], 180);  // yaw
  const int32_t s = Sin(g_time), s2 = Sin(g_time >> 2);
  TransformIdentity(g_object);
  TransformMove(g_object, (s * 60) >> 14, -120, ((s2 * 50) >> 14) - 320);
  TransformRotateX(g_object, (s * 682) >> 14);
  TransformRotateY(g_object, g_angle[0]);
  TransformRotateX(g_object, (s2 * 227) >> 14);
  LightFromPoint(g_mesh, g_normals, g_object, -100, 150, -200, Min(22, g_mesh.vertexCount), 100,
                 155);
  ctx.camera = &g_object;
  DrawTriangleList(ctx, g_mesh, &g_textures);
  if (ctx.frameCount < 300) {
    DrawText(ctx, "Single triangle list", 0, 15);
    DrawText(ctx, "using 6 textures", 0, 30);
  }
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slots 12 and 13: transparent textures sorted by depth ---------------------------

int SortedStart(const DemoMeshRecipe& recipe) {
  if (!BeginStart(60, recipe.modeCount)) return 0;
  if (!LoadDemoMesh(g_file, recipe, g_mesh, &g_textures)) return 0;
  return VertexNormals(g_mesh);
}

int SortedFinishStart() {
  RenderContext& ctx = AppContext();
  if (!SetRenderBuffers(ctx, g_mesh.vertexCount, 128)) return 0;
  ctx.perspectiveTexturing = 1;
  ctx.alphaSorting = 1;
  ClearBackBuffer(ctx, 2);
  ResetSortedTriangles(ctx);
  return 1;
}

// Slots 12 and 13 turn their object about y, 50 units below the eye.
void PlaceTurning(Transform& object, int32_t z, Angle yaw) {
  TransformIdentity(object);
  TransformMove(object, 0, -50, z);
  TransformRotateY(object, yaw);
}

void DrawSorted(RenderContext& ctx) {
  ctx.camera = &g_object;
  DrawTriangleList(ctx, g_mesh, &g_textures);
  FlushSortedTriangles(ctx);
}

int HouseStart() {
  if (!SortedStart(kHouseMesh)) return 0;
  ResetCycle(4, 0);
  return SortedFinishStart();
}

int HouseFrame() {
  RenderContext& ctx = AppContext();
  if (ModeKey()) ApplyFourModes(ctx);
  HouseMotion(g_object, g_angle[0]);
  HouseLight(g_mesh, g_normals, g_object);
  DrawSorted(ctx);
  if (TitlesShown(ctx, 150)) {
    DrawText(ctx, "Alpha transparency + Z Sort", 0, 15);
    DrawText(ctx, "Up/Down key change display mode", 0, 30);
  }
  ShowModeMessage(ctx, 30);
  DrawFps(ctx);
  return !DemoTouched();
}

// ---- Slot 13: clipping plane -----------------------------------------------------------

int32_t g_clipDepth;
int32_t g_spinStep;

int CarStart() {
  if (!SortedStart(kCarMesh)) return 0;
  g_clipDepth = -64;
  g_spinStep = 40;
  return SortedFinishStart();
}

// One key a frame: Left/Right change the spin, Up/Down move the clipping
// plane. Returns 1 when a key was handled.
int CarKey() {
  if (ActionPressed(kActionLeft)) {
    if (g_spinStep >= -49) g_spinStep -= 5;
  } else if (ActionPressed(kActionRight)) {
    if (g_spinStep < 50) g_spinStep += 5;
  } else if (ActionPressed(kActionUp)) {
    g_clipDepth = g_clipDepth - 5 < -400 ? -400 : g_clipDepth - 5;
  } else if (ActionPressed(kActionDown)) {
    g_clipDepth = g_clipDepth + 5 > -64 ? -64 : g_clipDepth + 5;
  } else {
    return 0;
  }
  g_env->lastKey = 0;
  SetDepthRange(AppContext(), g_clipDepth, -4095);
  return 1;
}

int CarFrame() {
  RenderContext& ctx = AppContext();
  const int keyed = CarKey();
  g_angle[0] = Turn(g_angle[0], g_spinStep);
  PlaceTurning(g_object, -250, g_angle[0]);
  LightFromPoint(g_mesh, g_normals, g_object, -100, 100, -150, g_mesh.vertexCount, 100, 155);
  DrawSorted(ctx);
  DrawText(ctx, "Clipping plane demo:", 0, 15);
  if (ctx.frameCount < 300) {
    DrawText(ctx, "Press Left/Right key to rotate car", 0, 30);
    DrawText(ctx, "Up/Down keys move clipping plane", 0, 45);
    DrawText(ctx, "(keys may need to be configured)", 0, 60);
  }
  if (keyed) {
    char digits[12];
    const int32_t x = DrawText(ctx, "Clip Z = ", 0, 75);
    IntToText(g_clipDepth, digits);  // the whole text, sign included
    DrawText(ctx, digits, x, 75);
  }
  DrawFps(ctx);
  return !DemoTouched();
}

}  // namespace

void LightFromPoint(Mesh& mesh, const int16_t* normals, const Transform& object, int32_t lx,
                    int32_t ly, int32_t lz, int32_t count, int32_t base, int32_t gain) {
  const Vec3 l = LightInObject(object, lx, ly, lz);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = Dot(normals + 3 * i, l);
    int32_t shade = base;
    if (d < 0) shade = Min(255, base + ((((-d) >> 20) * gain) >> 8));
    MeshSetShade(mesh, i, shade);
  }
}

void KnotMotion(Transform& object, Angle angles[3]) {
  TransformIdentity(object);
  TransformMove(object, 0, 0, -300);
  TransformRotateX(object, angles[0]);
  TransformRotateY(object, angles[1]);
  TransformRotateZ(object, angles[2]);
  angles[0] = Turn(angles[0], 15);
  angles[1] = Turn(angles[1], 20);
  angles[2] = Turn(angles[2], 35);
}

void KnotLight(Mesh& mesh, const int16_t* normals, const Transform& object) {
  LightFromPoint(mesh, normals, object, -100, 50, -100, Min(1000, mesh.vertexCount), 55, 200);
}

void HouseMotion(Transform& object, Angle& yaw) {
  yaw = Turn(yaw, 20);
  PlaceTurning(object, -300, yaw);
}

void HouseLight(Mesh& mesh, const int16_t* normals, const Transform& object) {
  LightFromPoint(mesh, normals, object, -100, 100, -150, Min(88, mesh.vertexCount), 155, 100);
}

void SpheresDemoSlot(DemoSlot& slot) {
  slot = {SpheresStart, SpheresFrame, DemoPresent, StopLit};
}
void TorusKnotDemoSlot(DemoSlot& slot) {
  slot = {KnotStart, KnotFrame, DemoPresent, StopLit};
}
void SpindleDemoSlot(DemoSlot& slot) {
  slot = {SpindleStart, SpindleFrame, DemoPresent, StopLit};
}
void HouseDemoSlot(DemoSlot& slot) {
  slot = {HouseStart, HouseFrame, DemoPresent, StopLit};
}
void CarDemoSlot(DemoSlot& slot) {
  slot = {CarStart, CarFrame, DemoPresent, StopLit};
}

}  // namespace tessalo
