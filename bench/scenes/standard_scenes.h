// The standard benchmark scenes that software renderers are compared on,
// built once here and drawn the same way by our engine (bench_standard) and
// by the peer (bench_peer), 240 x 320, one frame at a time:
//
//   knot-textured     A: a (2,3) torus knot tube, 2000 triangles, a 128 x 128
//                     checker texture repeated 16 x 1 times, back faces culled,
//                     no lighting
//   knot-perspective  A with perspective-correct texturing
//   knot-flat         B: the same knot, one flat colour per triangle
//   quad-textured     C: a full-screen textured quad at depth 4
//
// Scene units are 256 engine units; the camera has a focal length of 277
// pixels (60 degrees vertically), near 1 unit, far 16 (nothing is farther
// than 10). Both engines get the same integer vertices, texture coordinates,
// faces and per-frame transforms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/transform.h"

namespace standard_scenes {

enum class Scene { kKnotTextured, kKnotPerspective, kKnotFlat, kQuadTextured };

constexpr int32_t kUnit = 256;          // engine units per scene unit
constexpr int32_t kFocalLength = 277;   // 160 / tan(30 degrees)
constexpr int32_t kNear = -kUnit;       // view z of the near limit
constexpr int32_t kFar = -4095;
constexpr int32_t kTextureSide = 128;
constexpr uint8_t kFlatColour = 0xE4;   // colour index of the flat knot
constexpr int32_t kClearColour = 2;     // the clear colour every frame presents with

// Parses a scene name of the list above; false when it is none of them.
bool SceneFromName(const std::string& name, Scene& scene);
const char* SceneName(Scene scene);
bool Textured(Scene scene);

struct Geometry {
  std::vector<int32_t> position;   // x, y, z per vertex, engine units
  std::vector<int16_t> uv;         // u, v per vertex, 256 = one texture repeat
  std::vector<int32_t> faces;      // three vertex indices per face, front faces
                                   // counter-clockwise as the camera sees them
  std::vector<uint8_t> faceShade;  // shade 0..255 per face (the flat knot)
  int32_t VertexCount() const { return int32_t(position.size() / 3); }
  int32_t FaceCount() const { return int32_t(faces.size() / 3); }
};

Geometry SceneGeometry(Scene scene);

// The 128 x 128 texture of colour indices (RRGGGBBB), row 0 first: checker
// squares of 16 texels in two colour ramps, one-texel white grid lines.
std::vector<uint8_t> CheckerTexture();

// The model-to-view transform of frame f (0 for the first frame drawn).
tessalo::Transform FrameTransform(Scene scene, int32_t frame);

}  // namespace standard_scenes
