// hello-armlet: the smallest whole armlet. One lit, textured torus turns in
// front of the camera; a stylus tap changes how it is drawn (textured and
// lit, untextured and lit, wireframe), the return key quits.
//
// This file is armlet code: it is built freestanding (no C or C++ library,
// no exceptions, no floating point, no static constructors), allocates only
// from the armlet's heap and learns everything from the host through the
// ArmletEnv block that the host hands to ArmletMain once per frame.
#include <cstdint>

#include <tessalo/tessalo.h>

using namespace tessalo;

// Who this program is: its name in messages and --help, its version, its
// window title, and the registry key and install folder of its files.
TESSALO_APP_IDENTITY("hello-armlet", "1.0", "Hello Armlet", "Software\\HelloArmlet",
                     "HelloArmlet");

namespace {

constexpr uint8_t kReturnKey = 13;   // virtual-key code of the return key
constexpr int32_t kBackground = 2;   // colour index the back buffer is cleared to
constexpr int32_t kModeCount = 3;

// Everything the armlet keeps between frames. Plain globals, zero at load:
// the armlet has no static constructors, so nothing here may need one.
RenderContext g_ctx;
MeshFile g_file;
Mesh g_mesh;
TextureList g_textures;
int16_t* g_normals;  // one Q14 normal per vertex, for the lighting
Transform g_object;  // object to view: the context draws through it
Angle g_turn[2];
int32_t g_mode;

const char* const kModeNames[kModeCount] = {"Textured, lit", "Untextured, lit", "Wireframe"};

void ApplyMode() {
  g_ctx.texturesOff = g_mode != 0;
  g_ctx.wireframe = g_mode == 2;
}

// Loads the torus and its texture from the archive and prepares the
// lighting. 0 when something is missing or the heap is full.
int Start() {
  if (!RenderContextCreate(g_ctx, -64, -4095, 70)) return 0;
  if (!TextureListInit(g_textures, 1)) return 0;
  if (!LoadMesh(g_file, "Mesh/Torus.msh", g_mesh, kFormatShade, kFormatTexCoords, 256,
                &g_textures, 0))
    return 0;
  g_normals = static_cast<int16_t*>(Malloc(g_mesh.vertexCount * 6));
  if (g_normals == nullptr) return 0;
  MeshVertexNormals(g_mesh, g_normals, 3);
  if (!SetRenderBuffers(g_ctx, g_mesh.vertexCount, 0)) return 0;
  ApplyMode();
  // The archive's files were decoded in the back buffer the context lends
  // to the decompressor: clear what the decoder left there, so that the
  // first frame starts from a clean back buffer as every later one does.
  ClearBackBuffer(g_ctx, kBackground);
  return 1;
}

// A fixed light above and to the left of the camera, turned into the
// object's own frame so that it can be compared with the stored normals.
void Light() {
  Vec3 toObject = {g_object.tx + 150, g_object.ty - 150, g_object.tz - 100};
  Normalize(toObject);
  Vec3 light;
  TransformVectorInverse(g_object, toObject, light);
  for (int32_t i = 0; i < g_mesh.vertexCount; ++i) {
    const int16_t* n = g_normals + 3 * i;
    const int32_t d =
        AddWrap(AddWrap(MulWrap(n[0], light.x), MulWrap(n[1], light.y)), MulWrap(n[2], light.z));
    int32_t shade = 60;  // faces turned away keep some light
    if (d < 0) shade += ((-d) >> 20) * 195 >> 8;
    MeshSetShade(g_mesh, i, shade > 255 ? 255 : shade);
  }
}

// One frame: input, motion, drawing, present. 0 when the user quits.
int Frame(ArmletEnv& env) {
  // Input is consumed: clear what was acted on, so one press acts once.
  if (env.keyDown[kReturnKey]) {
    env.keyDown[kReturnKey] = 0;
    return 0;
  }
  if (env.stylusDown) {
    env.stylusDown = 0;
    g_mode = (g_mode + 1) % kModeCount;
    ApplyMode();
  }
  env.stylusUp = 0;
  env.stylusMoved = 0;

  TransformIdentity(g_object);
  TransformMove(g_object, 0, 0, -270);
  TransformRotateX(g_object, g_turn[0]);
  TransformRotateY(g_object, g_turn[1]);
  g_turn[0] = (g_turn[0] + 24) & 8191;  // a turn is 8192
  g_turn[1] = (g_turn[1] + 40) & 8191;

  if (g_mode != 2) Light();
  g_ctx.camera = &g_object;
  DrawTriangleList(g_ctx, g_mesh, &g_textures);
  DrawText(g_ctx, "hello-armlet", 8, 8);
  DrawText(g_ctx, kModeNames[g_mode], 8, 22);
  DrawText(g_ctx, "tap: mode  return: quit", 8, 300);
  PresentBackBuffer(g_ctx, kBackground);
  return 1;
}

// The first call: keep the block, bring up the heap and the archive, load.
void FirstCall(ArmletEnv* env) {
  if (!ArmletStart(env)) return;  // status 14: the heap did not start
  if (!Start()) env->statusArmlet = kStatusGameFailed;
}

}  // namespace

// The one entry the host calls, once per frame. The first call draws nothing;
// a non-zero status word ends the run (13 is the ordinary quit).
int32_t ArmletMain(ArmletEnv* env) {
  if (env->firstCall) {
    FirstCall(env);
    return 0;
  }
  env->frameMs = static_cast<int32_t>(env->tickNow - env->tickPrev);
  if (StatusWord(*env) == 0 && !Frame(*env)) env->statusArmlet = kStatusQuit;
  env->tickPrev = env->tickNow;
  return 0;
}
