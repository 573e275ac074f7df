// The peer renderer: Mesa's off-screen software renderer (OSMesa) drawing the
// benchmark scenes with fixed-function OpenGL 1.x. Meshes and pictures come
// from the demo archive through the armlet's own loaders (LoadMesh, LoadTga)
// and are handed to OpenGL as plain arrays; the camera transforms, lighting
// and per-frame motion are the demos' own, computed with the engine's
// integer math. Same screen (240 x 320), field of view, near and far limits,
// depth test, culling, colour key (alpha test) and 50 % blending of the
// sorted transparent faces (sorted back to front on the processor).
//
//   bench_peer SCENE FRAMES [--pak FILE] [--shot-frame K --png OUT [--beside OURS.png]]
//             [--warmup K] [--count-all]
//   SCENE: knot | cube | house | forest | quad-flat | quad-affine | quad-perspective
//          | knot-textured | knot-perspective | knot-flat | quad-textured
//
// The last four are the standard scenes (bench/scenes/standard_scenes.h).
// K frames (default 30) are drawn before the timed ones. Under callgrind the
// timed frames alone are collected (--collect-atstart=no), unless
// --count-all leaves collection to callgrind (whole-process counts).
// The driver is Mesa's choice (GALLIUM_DRIVER, LP_NUM_THREADS). Prints
// "ms_per_frame=M format=565|8888 renderer=NAME".
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/scenes/bench_armlet.h"
#include "bench/scenes/standard_scenes.h"
#include "demo/demo_forest.h"
#include "demo/demo_meshes.h"
#include "demo/demo_motion.h"
#include "demo/demos.h"
#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "platform/files/png_file.h"
#include "tools/lib/command_line/arguments.h"

using namespace tessalo;

namespace {

// ---- Textures: palette indices to RGBA, once at start ------------------------------

GLuint UploadTexture(const Texture& t) {
  std::vector<uint8_t> rgba(size_t(t.width) * t.height * 4);
  for (int i = 0; i < t.width * t.height; ++i) {
    int32_t r, g, b;
    const uint8_t index = t.pixels[i];
    PaletteColour(index, r, g, b);
    rgba[4 * i] = uint8_t(r);
    rgba[4 * i + 1] = uint8_t(g);
    rgba[4 * i + 2] = uint8_t(b);
    uint8_t alpha = 255;
    if (t.drawMode == 1 && index == 0) alpha = 0;  // colour key
    if (t.drawMode >= 2) alpha = 128;              // half and half
    rgba[4 * i + 3] = alpha;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  return name;
}

void LoadMatrix(const Transform& t) {
  const float k = 1.0f / 16384.0f;
  const float m[16] = {t.m[0] * k, t.m[1] * k, t.m[2] * k, 0, t.m[3] * k, t.m[4] * k,
                       t.m[5] * k, 0, t.m[6] * k, t.m[7] * k, t.m[8] * k, 0,
                       float(t.tx), float(t.ty), float(t.tz), 1};
  glLoadMatrixf(m);
}

// The context's projection: focalLength pixels per unit of x / depth, centre
// (120, 160), near and far limits.
void SetProjection(const RenderContext& ctx) {
  const double n = -ctx.near, f = -ctx.far, s = n / ctx.focalLength;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-120 * s, 120 * s, -160 * s, 160 * s, n, f);
  glMatrixMode(GL_MODELVIEW);
}

// ---- Meshes: unrolled into corner arrays, one range per triangle run -----------------

struct Run {
  int32_t first, count;
  const Texture* texture;  // null: untextured
  GLuint name;
};

struct PeerMesh {
  const Mesh* mesh = nullptr;
  std::vector<float> position, uv;
  std::vector<uint8_t> colour;
  std::vector<int32_t> vertexOf;  // mesh vertex of each corner
  std::vector<int32_t> faceOf;
  std::vector<Run> runs;
};

PeerMesh Unroll(const Mesh& mesh, const TextureList* list, const std::vector<GLuint>& names) {
  PeerMesh p;
  p.mesh = &mesh;
  int32_t face = 0;
  for (int32_t r = 0; r < mesh.listCount; ++r) {
    const TriangleList& l = mesh.lists[r];
    Run run{int32_t(p.vertexOf.size()), l.faceCount * 3, nullptr, 0};
    if (list != nullptr && l.textureIndex < list->count) {
      run.texture = &list->items[l.textureIndex];
      run.name = names[l.textureIndex];
    }
    for (int32_t i = 0; i < l.faceCount; ++i, ++face) {
      const FaceIndices fi = MeshGetFace(mesh, face);
      const int32_t corner[3] = {fi.a, fi.b, fi.c};
      for (int32_t k = 0; k < 3; ++k) {
        const Vec3 v = MeshGetVertex(mesh, corner[k]);
        p.position.insert(p.position.end(), {float(v.x), float(v.y), float(v.z)});
        int32_t u = 0, w = 0;
        if (mesh.faceTexOffset != 0) {
          const int16_t* t = mesh.faces + face * mesh.faceStride + mesh.faceTexOffset;
          u = t[2 * k];
          w = t[2 * k + 1];
        } else if (mesh.vertexTexOffset != 0) {
          const int16_t* t = mesh.vertices + corner[k] * mesh.vertexStride + mesh.vertexTexOffset;
          u = t[0];
          w = t[1];
        }
        p.uv.insert(p.uv.end(), {u / 256.0f, w / 256.0f});
        p.vertexOf.push_back(corner[k]);
        p.faceOf.push_back(face);
      }
    }
    p.runs.push_back(run);
  }
  p.colour.assign(p.vertexOf.size() * 4, 255);
  return p;
}

// The mesh's current shades into the corner colours (grey levels).
void FillShades(PeerMesh& p) {
  const Mesh& m = *p.mesh;
  for (size_t i = 0; i < p.vertexOf.size(); ++i) {
    int32_t s = 255;
    if (m.vertexShadeOffset != 0)
      s = m.vertices[p.vertexOf[i] * m.vertexStride + m.vertexShadeOffset] & 0xFF;
    else if (m.faceShadeOffset != 0)
      s = m.faces[p.faceOf[i] * m.faceStride + m.faceShadeOffset] & 0xFF;
    uint8_t* c = &p.colour[4 * i];
    c[0] = c[1] = c[2] = uint8_t(s);
  }
}

struct Blended {
  float depth;
  int32_t corner;
  GLuint name;
};

// Opaque and keyed runs now; blended faces are returned for a sorted pass.
void DrawMesh(PeerMesh& p, const Transform& camera, bool sortBlended, bool perspective,
              std::vector<Blended>* blended) {
  LoadMatrix(camera);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, perspective ? GL_NICEST : GL_FASTEST);
  glVertexPointer(3, GL_FLOAT, 0, p.position.data());
  glTexCoordPointer(2, GL_FLOAT, 0, p.uv.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, p.colour.data());
  for (const Run& r : p.runs) {
    const Texture* t = r.texture;
    if (t == nullptr) {
      glDisable(GL_TEXTURE_2D);
    } else {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, r.name);
    }
    const bool cull = t == nullptr || !t->twoSided;
    if (cull) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    const int mode = t == nullptr ? 0 : t->drawMode;
    if (mode >= 2 && sortBlended && blended != nullptr) {
      for (int32_t i = 0; i < r.count; i += 3) {
        const float* v = &p.position[3 * (r.first + i)];
        float z = 0;
        for (int k = 0; k < 3; ++k)
          z += float(camera.tz) +
               (v[3 * k] * camera.m[2] + v[3 * k + 1] * camera.m[5] + v[3 * k + 2] * camera.m[8]) /
                   16384.0f;
        blended->push_back({z, r.first + i, r.name});
      }
      continue;
    }
    if (mode == 1) glEnable(GL_ALPHA_TEST); else glDisable(GL_ALPHA_TEST);
    if (mode >= 2) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    }
    glDrawArrays(GL_TRIANGLES, r.first, r.count);
    if (mode >= 2) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  }
}

void DrawSorted(PeerMesh& p, const Transform& camera, std::vector<Blended>& blended) {
  if (blended.empty()) return;
  std::sort(blended.begin(), blended.end(),
            [](const Blended& a, const Blended& b) { return a.depth < b.depth; });  // far first
  LoadMatrix(camera);
  glVertexPointer(3, GL_FLOAT, 0, p.position.data());
  glTexCoordPointer(2, GL_FLOAT, 0, p.uv.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, p.colour.data());
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  GLuint bound = 0;
  for (const Blended& b : blended) {
    if (b.name != bound) glBindTexture(GL_TEXTURE_2D, bound = b.name);
    glDrawArrays(GL_TRIANGLES, b.corner, 3);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  blended.clear();
}

// ---- Scenes ------------------------------------------------------------------------

struct Scene {
  virtual ~Scene() = default;
  virtual bool Start(RenderContext& ctx) = 0;
  virtual void Frame() = 0;
};

std::vector<GLuint> UploadList(const TextureList& list) {
  std::vector<GLuint> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(UploadTexture(list.items[i]));
  return names;
}

struct KnotScene : Scene {
  MeshFile file{};
  Mesh mesh{};
  TextureList list{};
  std::vector<int16_t> normals;
  PeerMesh peer;
  Transform object{};
  Angle angle[3] = {0, 0, 0};
  bool Start(RenderContext& ctx) override {
    if (!RenderContextCreate(ctx, -64, -4095, 70) || !TextureListInit(list, 1)) return false;
    if (!LoadDemoMesh(file, kKnotMesh, mesh, &list)) return false;
    normals.resize(size_t(mesh.vertexCount) * 3);
    MeshVertexNormals(mesh, normals.data(), 3);
    SetProjection(ctx);
    peer = Unroll(mesh, &list, UploadList(list));
    return true;
  }
  void Frame() override {
    KnotMotion(object, angle);
    KnotLight(mesh, normals.data(), object);
    FillShades(peer);
    DrawMesh(peer, object, false, false, nullptr);
  }
};

struct HouseScene : Scene {
  MeshFile file{};
  Mesh mesh{};
  TextureList list{};
  std::vector<int16_t> normals;
  PeerMesh peer;
  Transform object{};
  Angle yaw = 0;
  std::vector<Blended> blended;
  bool Start(RenderContext& ctx) override {
    if (!RenderContextCreate(ctx, -64, -4095, 60) || !TextureListInit(list, kHouseMesh.modeCount))
      return false;
    if (!LoadDemoMesh(file, kHouseMesh, mesh, &list)) return false;
    normals.resize(size_t(mesh.vertexCount) * 3);
    MeshVertexNormals(mesh, normals.data(), 3);
    SetProjection(ctx);
    peer = Unroll(mesh, &list, UploadList(list));
    return true;
  }
  void Frame() override {
    HouseMotion(object, yaw);
    HouseLight(mesh, normals.data(), object);
    FillShades(peer);
    DrawMesh(peer, object, true, true, &blended);
    DrawSorted(peer, object, blended);
  }
};

struct CubeScene : Scene {
  Texture textures[6]{};
  GLuint names[6] = {};
  float position[36 * 3], uv[36 * 2];
  Transform camera{};
  Angle angles[3] = {0, 0, 0};
  bool Start(RenderContext& ctx) override {
    if (!RenderContextCreate(ctx, -64, -4095, 70)) return false;
    const char* files[6] = {"Wood.tga", "Gnd1.tga", "Gnd2.tga", "Glass1.tga", "Lin.tga", "Water.tga"};
    for (int i = 0; i < 6; ++i) {
      if (!LoadDemoTexture(textures[i], files[i], 0)) return false;
      names[i] = UploadTexture(textures[i]);
    }
    for (int n = 0; n < 12; ++n)
      for (int k = 0; k < 3; ++k) {
        const int8_t* c = kTexturedCubeCorners[kTexturedCubeFaces[n][k]];
        const int16_t* faceUv = kTexturedCubeUv[kTexturedCubeUvKind[n]];
        for (int j = 0; j < 3; ++j) position[(3 * n + k) * 3 + j] = float(c[j] * 50);
        uv[(3 * n + k) * 2] = faceUv[2 * k] / 256.0f;
        uv[(3 * n + k) * 2 + 1] = faceUv[2 * k + 1] / 256.0f;
      }
    SetProjection(ctx);
    return true;
  }
  void Frame() override {
    CubeCamera(camera, angles);
    CubeAdvance(angles);
    LoadMatrix(camera);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4ub(255, 255, 255, 255);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glVertexPointer(3, GL_FLOAT, 0, position);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    for (int side = 0; side < 6; ++side) {
      glBindTexture(GL_TEXTURE_2D, names[side]);
      glDrawArrays(GL_TRIANGLES, side * 6, 6);
    }
    glEnableClientState(GL_COLOR_ARRAY);
  }
};

struct ForestScene : Scene {
  MeshFile file{};
  Mesh tree{}, land{};
  TextureList list{};
  PeerMesh treePeer, landPeer;
  Vec3 box[8];
  ForestPathPoint path[kForestPathPoints];
  ForestTree trees[kForestTrees];
  int32_t position = 0, height = 0;
  Transform view{}, treeView{};
  RenderContext* ctx = nullptr;

  bool Start(RenderContext& c) override {
    ctx = &c;
    if (!RenderContextCreate(c, -64, -4095, 60) || !TextureListInit(list, 3)) return false;
    if (!LoadDemoMesh(file, kTreeMesh, tree, &list)) return false;
    ForestBoundingBox(tree, box);
    if (!LoadDemoMesh(file, kLandMesh, land, &list)) return false;
    ForestBuildPath(land, path);
    height = path[0].y;
    ForestPlaceTrees(land, path, trees);
    SetProjection(c);
    const std::vector<GLuint> names = UploadList(list);
    treePeer = Unroll(tree, &list, names);
    landPeer = Unroll(land, &list, names);
    FillShades(treePeer);
    FillShades(landPeer);
    return true;
  }
  void Frame() override {
    ForestStep(path, position, height, view);
    ctx->camera = &treeView;
    for (const ForestTree& t : trees) {
      ForestTreeView(view, t, treeView);
      if (BoxVisible(*ctx, box)) DrawMesh(treePeer, treeView, false, false, nullptr);
    }
    DrawMesh(landPeer, view, false, true, nullptr);
  }
};

// Full-screen quad at depth 100, in screen coordinates.
struct QuadScene : Scene {
  int kind;  // 0 flat, 1 affine, 2 perspective
  Texture wood{};
  GLuint name = 0;
  explicit QuadScene(int k) : kind(k) {}
  bool Start(RenderContext& ctx) override {
    if (!RenderContextCreate(ctx, -64, -4095, 60) || !LoadDemoTexture(wood, "Wood.tga", 0))
      return false;
    name = UploadTexture(wood);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 240, 320, 0, 64, 4095);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return true;
  }
  void Frame() override {
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, kind == 2 ? GL_NICEST : GL_FASTEST);
    if (kind == 0) {
      glDisable(GL_TEXTURE_2D);
      int32_t r, g, b;
      PaletteColour(0xE4, r, g, b);
      glColor4ub(uint8_t(r), uint8_t(g), uint8_t(b), 255);
    } else {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
      glColor4ub(255, 255, 255, 255);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(0, 0, -100);
    glTexCoord2f(0, 1), glVertex3f(0, 320, -100);
    glTexCoord2f(1, 1), glVertex3f(240, 320, -100);
    glTexCoord2f(1, 0), glVertex3f(240, 0, -100);
    glEnd();
  }
};

// A standard scene: the same integer vertices, texture coordinates, faces
// and per-frame transforms as our bench_standard draws.
struct StandardScene : Scene {
  standard_scenes::Scene which;
  int32_t frame = 0;
  GLuint name = 0;
  std::vector<float> position, uv;
  std::vector<uint8_t> colour;
  explicit StandardScene(standard_scenes::Scene s) : which(s) {}
  bool Start(RenderContext&) override {
    namespace ss = standard_scenes;
    const ss::Geometry g = ss::SceneGeometry(which);
    const bool textured = ss::Textured(which);
    int32_t fr, fg, fb;
    PaletteColour(ss::kFlatColour, fr, fg, fb);
    for (int32_t f = 0; f < g.FaceCount(); ++f) {
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t v = g.faces[3 * f + k];
        for (int32_t j = 0; j < 3; ++j) position.push_back(float(g.position[3 * v + j]));
        uv.push_back(g.uv[2 * v] / 256.0f);
        uv.push_back(g.uv[2 * v + 1] / 256.0f);
        const int32_t shade = textured ? 255 : g.faceShade[f];
        colour.insert(colour.end(), {uint8_t(textured ? 255 : fr * shade / 255),
                                     uint8_t(textured ? 255 : fg * shade / 255),
                                     uint8_t(textured ? 255 : fb * shade / 255), 255});
      }
    }
    if (textured) {
      const std::vector<uint8_t> texels = ss::CheckerTexture();
      Texture t{};
      t.width = t.height = ss::kTextureSide;
      t.pixels = const_cast<uint8_t*>(texels.data());
      name = UploadTexture(t);
    }
    const double n = -ss::kNear, s = n / ss::kFocalLength;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-120 * s, 120 * s, -160 * s, 160 * s, n, -ss::kFar);
    glMatrixMode(GL_MODELVIEW);
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    glHint(GL_PERSPECTIVE_CORRECTION_HINT,
           which == ss::Scene::kKnotPerspective ? GL_NICEST : GL_FASTEST);
    glEnable(GL_CULL_FACE);
    return true;
  }
  void Frame() override {
    LoadMatrix(standard_scenes::FrameTransform(which, frame++));
    glVertexPointer(3, GL_FLOAT, 0, position.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colour.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(position.size() / 3));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr,
                 "usage: bench_peer SCENE FRAMES [--pak FILE] [--warmup K] [--count-all] "
                 "[--shot-frame K --png OUT [--beside OURS.png]]\n");
    return 2;
  };
  if (argc < 3) return usage();
  const std::string sceneName = argv[1];
  const int frames = std::max(1, std::atoi(argv[2]));
  std::string pakPath = "device/Program Files/Tessalo/Data.pak", pngPath, besidePath, value;
  int shotFrame = 0, warmup = 30;
  bool countAll = false;
  Arguments args(argc, argv, 3);
  while (args.More()) {
    if (args.Is("--count-all")) {
      countAll = true;
    } else if (args.Is("--warmup")) {
      if (!args.Value(value)) return usage();
      warmup = std::max(0, std::atoi(value.c_str()));
    } else if (args.Is("--pak")) {
      if (!args.Value(pakPath)) return usage();
    } else if (args.Is("--png")) {
      if (!args.Value(pngPath)) return usage();
    } else if (args.Is("--beside")) {
      if (!args.Value(besidePath)) return usage();
    } else if (args.Is("--shot-frame")) {
      if (!args.Value(value)) return usage();
      shotFrame = std::atoi(value.c_str());
    } else {
      std::fprintf(stderr, "bench_peer: unknown option %s\n", args.Take().c_str());
      return usage();
    }
  }

  // A 16-bit colour buffer where Mesa offers one, else 32 bits.
  bool rgb565 = true;
  OSMesaContext gl = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
  std::vector<uint8_t> buffer(size_t(kScreenPixels) * 4);
  if (gl == nullptr || !OSMesaMakeCurrent(gl, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, 240, 320)) {
    if (gl != nullptr) OSMesaDestroyContext(gl);
    rgb565 = false;
    gl = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (gl == nullptr || !OSMesaMakeCurrent(gl, buffer.data(), GL_UNSIGNED_BYTE, 240, 320)) {
      std::fprintf(stderr, "OSMesa: no context\n");
      return 1;
    }
  }
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as ours

  bench::ArmletHost host;
  if (!host.Start(pakPath)) return 1;
  Scene* scene = nullptr;
  if (sceneName == "knot") scene = new KnotScene;
  else if (sceneName == "cube") scene = new CubeScene;
  else if (sceneName == "house") scene = new HouseScene;
  else if (sceneName == "forest") scene = new ForestScene;
  else if (sceneName == "quad-flat") scene = new QuadScene(0);
  else if (sceneName == "quad-affine") scene = new QuadScene(1);
  else if (sceneName == "quad-perspective") scene = new QuadScene(2);
  standard_scenes::Scene standard;
  if (scene == nullptr && standard_scenes::SceneFromName(sceneName, standard))
    scene = new StandardScene(standard);
  if (scene == nullptr) {
    std::fprintf(stderr, "unknown scene %s\n", sceneName.c_str());
    return 2;
  }

  glViewport(0, 0, 240, 320);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);  // the engine keeps faces that turn one way on the screen
  glCullFace(GL_BACK);
  glAlphaFunc(GL_GREATER, 0.5f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  {
    int32_t r, g, b;
    PaletteColour(2, r, g, b);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1);
  }
  RenderContext ctx{};
  if (!scene->Start(ctx)) {
    std::fprintf(stderr, "scene %s: start failed\n", sceneName.c_str());
    return 1;
  }

  auto frame = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Frame();
    glFinish();
  };
  // The picture: frame K of the scene, beside ours when given.
  if (shotFrame > 0 && !pngPath.empty()) {
    for (int i = 0; i < shotFrame; ++i) frame();
    std::vector<uint8_t> rgb;
    if (rgb565) {
      rgb = platform::Rgb565ToRgb8(reinterpret_cast<uint16_t*>(buffer.data()), 240, 320);
    } else {
      rgb.resize(size_t(kScreenPixels) * 3);
      for (int i = 0; i < kScreenPixels; ++i)
        for (int k = 0; k < 3; ++k) rgb[3 * i + k] = buffer[4 * i + k];
    }
    std::vector<uint8_t> ours;
    int w = 0, h = 0;
    std::string error;
    bool written = false;
    if (!besidePath.empty() && platform::ReadRgbPng(besidePath, ours, w, h) && h == 320) {
      int width = 0;
      const std::vector<uint8_t> both = bench::Beside(ours, w, rgb, 240, 320, width);
      written = platform::WritePng8(pngPath, both.data(), width, 320, 3, error);
    } else {
      written = platform::WritePng8(pngPath, rgb.data(), 240, 320, 3, error);
    }
    if (!written) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  for (int i = 0; i < warmup; ++i) frame();
  // Under callgrind --collect-atstart=no, only the timed frames are counted
  // (in the calling thread: LP_NUM_THREADS=0 keeps llvmpipe's work there).
  if (!countAll) CALLGRIND_TOGGLE_COLLECT;
  std::vector<double> ms(frames);
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (!countAll) CALLGRIND_TOGGLE_COLLECT;
  std::sort(ms.begin(), ms.end());
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string r = renderer ? renderer : "?";
  std::replace(r.begin(), r.end(), ' ', '_');
  std::printf("ms_per_frame=%.5f format=%s renderer=%s\n", ms[ms.size() / 2],
              rgb565 ? "565" : "8888", r.c_str());
  OSMesaDestroyContext(gl);
  return 0;
}
