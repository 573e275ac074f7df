// Slot 14: the forest benchmark. The camera flies a closed path over a
// textured landscape with twenty trees, each culled by its bounding box;
// after 500 frames the average frame rate and the benchmark score stay on
// screen.
#include "demo/demo_forest.h"
#include "demo/demo_meshes.h"

#include "demo/app.h"

#include "demo/demos.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr int32_t kPathPoints = kForestPathPoints;
constexpr int32_t kTrees = kForestTrees;
constexpr int32_t kTreeTries = 500;
constexpr int32_t kResultFrame = 500;
constexpr uint32_t kTreeSpacing2 = 25599;  // trees keep farther apart than this
constexpr uint32_t kPathClearance2 = 16899; // and farther than this from the path

struct Forest {
  MeshFile file;
  Mesh tree;
  Mesh land;
  TextureList textures;
  Vec3 treeBox[8];
  ForestPathPoint path[kPathPoints];
  ForestTree trees[kTrees];
  int32_t position;
  int32_t height;        // smoothed camera height
  uint32_t totalMs;
  Transform view;
  Transform treeView;
  char fpsText[32];
  char scoreText[32];
  char infoText[48];
};

Forest g_forest;

struct Box {
  int32_t minX, minY, minZ, maxX, maxY, maxZ;
};

Box BoundingBox(const Mesh& mesh) {
  Box b = {32767, 32767, 32767, -32767, -32767, -32767};
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3 v = MeshGetVertex(mesh, i);
    if (v.x < b.minX) b.minX = v.x;
    if (v.y < b.minY) b.minY = v.y;
    if (v.z < b.minZ) b.minZ = v.z;
    if (v.x > b.maxX) b.maxX = v.x;
    if (v.y > b.maxY) b.maxY = v.y;
    if (v.z > b.maxZ) b.maxZ = v.z;
  }
  return b;
}

uint32_t Distance2(int32_t ax, int32_t az, int32_t bx, int32_t bz) {
  const uint32_t dx = uint32_t(SubWrap(ax, bx)), dz = uint32_t(SubWrap(az, bz));
  return dx * dx + dz * dz;
}

void AppendNumber(char* text, int32_t value) {
  char digits[12];
  IntToText(value, digits);  // the whole text, sign included
  StrCat(text, digits);
}

// A random coordinate in [low + margin, low + margin + span), span at least 1.
int32_t RandomIn(int32_t span, int32_t margin, int32_t low) {
  if (span < 1) span = 1;
  return int32_t(RandomBits() % uint32_t(span)) + margin + low;
}

int ForestStart() {
  Forest& f = g_forest;
  MemSet(&f, 0, sizeof(Forest));
  RenderContext& ctx = AppContext();
  if (!RenderContextCreate(ctx, -64, -4095, 60)) return 0;
  if (!TextureListInit(f.textures, 3)) return 0;
  // The leaves are colour-keyed and seen from both sides; a tree without
  // them is not the tree this benchmark was made for.
  const char* missing = nullptr;
  if (!LoadDemoMesh(f.file, kTreeMesh, f.tree, &f.textures, &missing)) {
    if (missing != nullptr) AppNoteFailedLoad(missing);
    return 0;
  }
  ForestBoundingBox(f.tree, f.treeBox);
  if (!LoadDemoMesh(f.file, kLandMesh, f.land, &f.textures)) return 0;
  ForestBuildPath(f.land, f.path);
  f.height = f.path[0].y;
  f.position = 0;
  ForestPlaceTrees(f.land, f.path, f.trees);

  const int32_t most =
      f.tree.vertexCount > f.land.vertexCount ? f.tree.vertexCount : f.land.vertexCount;
  if (!SetRenderBuffers(ctx, most, 0)) return 0;

  f.infoText[0] = 0;
  AppendNumber(f.infoText, f.tree.vertexCount * kTrees + f.land.vertexCount);
  StrCat(f.infoText, " Vertex, ");
  AppendNumber(f.infoText, f.tree.faceCount * kTrees + f.land.faceCount);
  StrCat(f.infoText, " Faces");

  ctx.perspectiveThreshold = 1500;
  ctx.minTexturedArea = 64;
  f.totalMs = 0;
  g_env->frameMs = 0;
  return 1;
}

void Results(Forest& f) {
  // A run whose clock never moved has taken less than a millisecond in all.
  const uint32_t total = f.totalMs == 0 ? 1 : f.totalMs;
  StrCopy(f.fpsText, "Average fps = ");
  AppendNumber(f.fpsText, int32_t(500000u / total));
  StrCopy(f.scoreText, "Bench score = ");
  AppendNumber(f.scoreText, int32_t(10000000u / total));
}

int ForestFrame() {
  Forest& f = g_forest;
  RenderContext& ctx = AppContext();
  if (ctx.frameCount != 0) f.totalMs += uint32_t(g_env->frameMs);

  ForestStep(f.path, f.position, f.height, f.view);

  ctx.perspectiveTexturing = 0;
  ctx.camera = &f.treeView;
  for (const ForestTree& t : f.trees) {
    ForestTreeView(f.view, t, f.treeView);
    if (BoxVisible(ctx, f.treeBox)) DrawTriangleList(ctx, f.tree, &f.textures);
  }
  ctx.perspectiveTexturing = 1;
  ctx.camera = &f.view;
  DrawTriangleList(ctx, f.land, &f.textures);

  const int32_t c = ctx.frameCount;
  if (c <= 149) {
    DrawText(ctx, "Forest benchmark", 0, 15);
    DrawText(ctx, f.infoText, 0, 30);
  } else if (c == kResultFrame) {
    Results(f);
  } else if (c > kResultFrame) {
    DrawText(ctx, f.fpsText, 0, 15);
    DrawText(ctx, f.scoreText, 0, 30);
  }
  DrawFps(ctx);
  return !DemoTouched();
}

void ForestStop() {
  Forest& f = g_forest;
  MeshFree(f.tree);
  MeshFree(f.land);
  TextureListFree(f.textures);
  RenderContextFree(AppContext());
}

}  // namespace

void ForestPlaceTrees(const Mesh& landMesh, const ForestPathPoint path[kForestPathPoints],
                      ForestTree trees[kForestTrees]) {
  const Box land = BoundingBox(landMesh);
  const int32_t dx = land.maxX - land.minX, dz = land.maxZ - land.minZ;
  const int32_t bx = dx / 12, bz = dz / 12;
  for (int32_t i = 0; i < kTrees; ++i) {
    ForestTree& t = trees[i];
    t.size = int32_t(RandomBits() % 500) + 200;
    int32_t x = 0, z = 0;
    for (int32_t attempt = 0; attempt < kTreeTries; ++attempt) {
      x = RandomIn(dx - 4 * bx, bx, land.minX);
      z = RandomIn(dz - 4 * bz, bz, land.minZ);
      bool free = true;
      for (int32_t j = 0; j < i && free; ++j)
        if (Distance2(x, z, trees[j].x, trees[j].z) <= kTreeSpacing2) free = false;
      if (!free) continue;
      bool clear = true;
      for (int32_t k = 0; k < kPathPoints && clear; ++k)
        if (Distance2(x, z, path[k].x, path[k].z) <= kPathClearance2) clear = false;
      if (clear) break;
    }
    // After the last try the tree stands where that try put it.
    t.x = x;
    t.z = z;
    t.y = LandHeight(landMesh, x, z);
  }
}

void ForestBoundingBox(const Mesh& mesh, Vec3 corners[8]) {
  const Box b = BoundingBox(mesh);
  for (int32_t i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? b.maxX : b.minX, (i & 4) ? b.maxY : b.minY, (i & 2) ? b.maxZ : b.minZ};
}

void ForestBuildPath(const Mesh& land, ForestPathPoint path[kForestPathPoints]) {
  const Box lb = BoundingBox(land);
  const int32_t dx = lb.maxX - lb.minX, dz = lb.maxZ - lb.minZ;
  const int32_t radius = ((dx < dz ? dx : dz) * 60) / 200;
  for (int32_t k = 0; k < kPathPoints; ++k) {
    ForestPathPoint& p = path[k];
    const int32_t x = (radius * Sin(32 * k)) >> 14;
    const int32_t z = (radius * Cos(16 * k)) >> 14;
    p.x = int16_t(x);
    p.z = int16_t(z);
    p.y = int16_t(LandHeight(land, x, z) + 140);
    p.heading = int16_t(Atan2(-Sin(16 * k), Cos(32 * k) * 2) + 4096);
  }
}

void ForestStep(const ForestPathPoint path[kForestPathPoints], int32_t& position,
                int32_t& height, Transform& view) {
  position = (position + 1) & (kPathPoints - 1);
  const ForestPathPoint& p = path[position];
  height = (p.y + height * 15) >> 4;
  TransformIdentity(view);
  TransformRotateY(view, -p.heading);
  TransformMove(view, -p.x, -height, -p.z);
}

void ForestTreeView(const Transform& view, const ForestTree& tree, Transform& treeView) {
  TransformCopy(treeView, view);
  TransformMove(treeView, tree.x, tree.y, tree.z);
  TransformScale(treeView, tree.size);
}

int32_t LandHeight(const Mesh& mesh, int32_t x, int32_t z) {
  if (mesh.vertexCount <= 0) return 32768;
  int32_t best = 0;
  uint32_t bestDistance = 0xFFFFFFFFu;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3 v = MeshGetVertex(mesh, i);
    const uint32_t d = Distance2(v.x, v.z, x, z);
    if (i == 0 || d < bestDistance) {
      bestDistance = d;
      best = v.y;
    }
  }
  return best;
}

void ForestDemoSlot(DemoSlot& slot) {
  slot = {ForestStart, ForestFrame, DemoPresent, ForestStop};
}

}  // namespace tessalo
