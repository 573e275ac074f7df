// Turning a model made in an ordinary 3D tool into a mesh file the engine
// loads: import through the Open Asset Import Library (all meshes merged,
// node transforms applied), simplification to a face budget with
// meshoptimizer (seams and silhouette kept), scaling and centring to an
// object size in engine units, and the vertex and face formats LoadMesh is
// asked for, with shades from the model's normals or vertex colours and its
// materials' textures renamed to the archive's TGA names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/meshfile/mesh_writer.h"

// The default face budget. Beside a render context the heap keeps 262,120
// of its 618,496 bytes. LoadMesh of a closed textured mesh in the heaviest
// format the demos use (shades per vertex, texture coordinates per face
// corner) peaks at about 68 bytes per face while it builds the triangle
// lists, and at about 44 bytes per face plus four bytes per texel while it
// loads a texture (LoadTga holds the file's texels beside their indices).
// 2,000 faces with one 128x128 texture peak near 200,000 bytes, which
// leaves room for the demo's own allocations; 2,700 faces with that texture
// no longer load. meshconv checks every mesh it writes by loading it.
constexpr int kDefaultFaceBudget = 2000;
// The demos' object size: their models span about 200 units.
constexpr double kDefaultObjectSize = 200;

struct ModelVertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float uv[2] = {0, 0};
  float colour[3] = {1, 1, 1};
  int material = -1;  // index into Model::textures, -1 without a texture
};

// A model as imported: triangles over vertices unique by all attributes.
struct Model {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  // 3 per face
  std::vector<std::string> textures;  // texture paths as the materials give them
  std::vector<std::vector<uint8_t>> embedded;  // per texture: its PNG or JPEG bytes
                                               // when the model holds it, else empty
  int meshCount = 0;
  bool hasNormals = false, hasUVs = false, hasColours = false;
  int FaceCount() const { return int(indices.size() / 3); }
};

enum class UpAxis { kY, kZ };
enum class ShadeSource { kAuto, kNormals, kColours };

struct ConvertOptions {
  int faces = kDefaultFaceBudget;
  double size = kDefaultObjectSize;
  int vertexFormat = -1;  // -1: chosen from the model
  int faceFormat = -1;
  std::string textureDir = "Tga24";
  UpAxis up = UpAxis::kY;
  ShadeSource shades = ShadeSource::kAuto;
  std::string modelStem = "Model";  // names the textures embedded in the model
};

struct ConvertReport {
  int sourceFaces = 0, sourceVertices = 0, meshes = 0;
  int simplifiedFaces = 0;
  int bounds[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z in engine units
  std::vector<std::string> textureSources;  // per texture name, what the model named
  std::vector<int> textureOfName;           // per texture name, its Model::textures index
  std::vector<std::string> notes;
};

bool ImportModel(const std::string& path, Model& model, std::string& error);

// Simplifies to at most maxFaces faces; false when even the coarsest
// simplification that keeps the seams stays above it.
bool SimplifyModel(Model& model, int maxFaces, std::string& error);

bool ConvertModel(const Model& model, const ConvertOptions& options, MeshFileData& out,
                  ConvertReport& report, std::string& error);

// Reads "VF,FF" (vertex and face format bits) and checks them as MeshCreate does.
bool ParseFormats(const std::string& text, int& vertexFormat, int& faceFormat, std::string& error);
bool CheckFormats(int vertexFormat, int faceFormat, std::string& error);

// A texture path from a model as an archive name: dir + "/" + stem + ".tga",
// the stem reduced to letters, digits, '_' and '-'.
std::string ArchiveTextureName(const std::string& dir, const std::string& source, int index,
                               const std::string& modelStem);
bool CheckTextureDir(const std::string& dir, std::string& error);
