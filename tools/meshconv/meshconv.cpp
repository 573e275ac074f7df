// A model from an ordinary 3D tool turned into a mesh file (meshconv.h). Host
// tool: Assimp (in a child process, confined to the model's folder),
// meshoptimizer and the standard library.
#include "tools/meshconv/meshconv.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "tools/lib/files/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Lets the importer open the model and the files it refers to (material
// libraries, buffers, textures) only inside the model's own folder, and
// only for reading: a model file cannot make the tool read elsewhere.
class ConfinedIOSystem : public Assimp::DefaultIOSystem {
 public:
  explicit ConfinedIOSystem(const fs::path& root) {
    std::error_code ec;
    root_ = fs::weakly_canonical(fs::absolute(root, ec), ec);
  }
  bool Exists(const char* file) const override {
    return Allowed(file) && Assimp::DefaultIOSystem::Exists(file);
  }
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    if (!Allowed(file) || std::string(mode).find_first_of("wa+") != std::string::npos)
      return nullptr;
    return Assimp::DefaultIOSystem::Open(file, mode);
  }

 private:
  bool Allowed(const char* file) const {
    if (file == nullptr || root_.empty()) return false;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) return false;
    const fs::path rel = p.lexically_relative(root_);
    return !rel.empty() && *rel.begin() != "..";
  }
  fs::path root_;
};

int TextureOf(const aiScene* scene, const aiMaterial* material, Model& model) {
  if (material == nullptr) return -1;
  aiString path;
  if (material->GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS &&
      material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS)
    return -1;
  const std::string name = path.C_Str();
  if (name.empty()) return -1;
  const auto it = std::find(model.textures.begin(), model.textures.end(), name);
  if (it != model.textures.end()) return int(it - model.textures.begin());
  model.textures.push_back(name);
  model.embedded.emplace_back();
  // Pictures stored in the model (glTF data URIs and binary buffers, FBX):
  // only compressed ones (PNG, JPEG) are kept, as imgconv reads those.
  const aiTexture* stored = scene->GetEmbeddedTexture(name.c_str());
  if (stored != nullptr && stored->mHeight == 0 && stored->pcData != nullptr && stored->mWidth > 0) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stored->pcData);
    model.embedded.back().assign(bytes, bytes + stored->mWidth);
  }
  return int(model.textures.size()) - 1;
}

std::array<float, 3> Normalised(std::array<float, 3> v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0) for (float& c : v) c /= len;
  return v;
}

// The demos' light: from the upper left front, with an ambient floor.
int LightShade(std::array<float, 3> n) {
  n = Normalised(n);
  const std::array<float, 3> light = Normalised({-7000, 11000, 9000});
  const float d = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
  return std::clamp(int(std::lround(90 + 165 * d)), 90, 255);
}

int ColourShade(const float* c) {
  return std::clamp(int(std::lround(255 * (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]))), 0, 255);
}

bool ValidStem(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// Gives vertices that lie at one place (within a millionth of the model's
// size, -0 and +0 alike) exactly the same coordinates: the simplifier finds
// the copies of a seam vertex by their exact position, and copies that
// differ in the last bits would be simplified apart and tear the seam.
void UnifyPositions(Model& model) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const ModelVertex& v : model.vertices)
    for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], v.position[c]), hi[c] = std::max(hi[c], v.position[c]);
  const double cell = std::max({double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]}) * 1e-6;
  if (!(cell > 0)) return;
  std::map<std::array<int64_t, 3>, std::array<float, 3>> seen;
  for (ModelVertex& v : model.vertices) {
    std::array<int64_t, 3> key;
    for (int c = 0; c < 3; ++c) key[size_t(c)] = std::llround((double(v.position[c]) - lo[c]) / cell);
    const auto [it, fresh] = seen.emplace(key, std::array<float, 3>{v.position[0] + 0.f,
                                                                     v.position[1] + 0.f,
                                                                     v.position[2] + 0.f});
    for (int c = 0; c < 3; ++c) v.position[c] = it->second[size_t(c)];
    (void)fresh;
  }
}

}  // namespace

static bool ImportHere(const std::string& path, Model& model, std::string& error) {
  std::error_code ec;
  const std::string why = WhyNotAFile(path);
  if (!why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (fs::file_size(path, ec) == 0) {
    error = path + ": empty file";
    return false;
  }
  Assimp::Importer importer;
  importer.SetIOHandler(new ConfinedIOSystem(fs::path(path).parent_path().empty()
                                                 ? fs::path(".")
                                                 : fs::path(path).parent_path()));
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices |
                aiProcess_GenSmoothNormals | aiProcess_FindDegenerates | aiProcess_SortByPType |
                aiProcess_ValidateDataStructure);
  if (scene == nullptr) {
    error = path + ": " + importer.GetErrorString();
    return false;
  }
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
    error = path + ": the model is incomplete";
    return false;
  }
  model = Model{};
  // Texture coordinates count when any mesh has them (the others get 0, 0
  // and the first texture); colours only when every mesh has them.
  model.hasNormals = model.hasColours = true;
  model.hasUVs = false;
  bool any = false;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (mesh == nullptr || mesh->mNumFaces == 0 || mesh->mNumVertices == 0) continue;
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    any = true;
    ++model.meshCount;
    model.hasNormals &= mesh->HasNormals();
    model.hasUVs |= mesh->HasTextureCoords(0);
    model.hasColours &= mesh->HasVertexColors(0);
    const aiMaterial* material =
        mesh->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[mesh->mMaterialIndex] : nullptr;
    const int texture = mesh->HasTextureCoords(0) ? TextureOf(scene, material, model) : -1;
    const size_t base = model.vertices.size();
    if (base + mesh->mNumVertices > 0xFFFFFFFFull / 2) {
      error = path + ": too many vertices";
      return false;
    }
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
      ModelVertex v;
      const aiVector3D p = mesh->mVertices[i];
      v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
      if (mesh->HasNormals()) {
        const aiVector3D n = mesh->mNormals[i];
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
      }
      if (mesh->HasTextureCoords(0)) {
        v.uv[0] = mesh->mTextureCoords[0][i].x;
        v.uv[1] = mesh->mTextureCoords[0][i].y;
      }
      if (mesh->HasVertexColors(0)) {
        const aiColor4D c = mesh->mColors[0][i];
        v.colour[0] = c.r, v.colour[1] = c.g, v.colour[2] = c.b;
      }
      for (float f : {v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1]})
        if (!std::isfinite(f)) {
          error = path + ": vertex " + std::to_string(i) + " of mesh " + std::to_string(m) +
                  " is not a finite number";
          return false;
        }
      v.material = texture;
      model.vertices.push_back(v);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh->mNumVertices) {
          error = path + ": face " + std::to_string(f) + " of mesh " + std::to_string(m) +
                  " names vertex " + std::to_string(face.mIndices[k]) + " of " +
                  std::to_string(mesh->mNumVertices);
          return false;
        }
        model.indices.push_back(uint32_t(base + face.mIndices[k]));
      }
    }
  }
  if (!any || model.indices.empty()) {
    error = path + ": the model has no faces";
    return false;
  }
  UnifyPositions(model);
  return true;
}

bool SimplifyModel(Model& model, int maxFaces, std::string& error) {
  if (model.FaceCount() <= maxFaces) return true;
  const size_t vertexCount = model.vertices.size();
  std::vector<float> positions(vertexCount * 3);
  for (size_t i = 0; i < vertexCount; ++i)
    for (int c = 0; c < 3; ++c) positions[i * 3 + size_t(c)] = model.vertices[i].position[c];
  std::vector<uint32_t> out(model.indices.size());
  size_t count = model.indices.size();
  // Vertices that share a position but differ in texture coordinates,
  // normal, colour or material are a seam: the simplifier moves them only
  // together and along the seam, so seams and open borders keep their shape.
  // The allowed error grows until the budget is met.
  float allowed = 0;
  auto simplify = [&](std::vector<uint32_t>& into, size_t target) {
    float reached = 0;
    return meshopt_simplify(into.data(), model.indices.data(), model.indices.size(),
                            positions.data(), vertexCount, sizeof(float) * 3, target, allowed, 0,
                            &reached);
  };
  for (float level : {0.005f, 0.02f, 0.05f, 0.1f, 0.25f, 0.5f, 1.0f}) {
    allowed = level;
    count = simplify(out, size_t(maxFaces) * 3);
    if (count / 3 <= size_t(maxFaces)) break;
  }
  // The simplifier collapses edges in batches and may stop well below the
  // target; aiming a little higher comes closer to the budget.
  const size_t budget = size_t(maxFaces) * 3;
  std::vector<uint32_t> trial(model.indices.size());
  for (double aim : {1.1, 1.25, 1.5, 2.0, 3.0}) {
    if (count / 3 > size_t(maxFaces) || count >= budget * 95 / 100) break;
    const size_t got = simplify(trial, size_t(double(budget) * aim));
    if (got <= budget && got > count) {
      count = got;
      out.swap(trial);
      trial.assign(model.indices.size(), 0);
    }
  }
  if (count / 3 > size_t(maxFaces)) {
    error = "the model keeps " + std::to_string(count / 3) +
            " faces when simplified without tearing its seams; the limit is " +
            std::to_string(maxFaces) + " faces";
    return false;
  }
  out.resize(count);
  // Keep only the vertices still used, in their first-use order.
  std::vector<uint32_t> remap(vertexCount, UINT32_MAX);
  std::vector<ModelVertex> kept;
  for (uint32_t& i : out) {
    if (remap[i] == UINT32_MAX) {
      remap[i] = uint32_t(kept.size());
      kept.push_back(model.vertices[i]);
    }
    i = remap[i];
  }
  model.vertices = std::move(kept);
  model.indices = std::move(out);
  return true;
}

bool CheckFormats(int vf, int ff, std::string& error) {
  if (vf < 0 || vf > 3 || ff < 0 || ff > 3) {
    error = "formats are bit sets of 1 (shade) and 2 (texture coordinates): 0 to 3 each";
    return false;
  }
  if ((vf & 1) && (ff & 1)) {
    error = "a shade is per vertex (vertex format 1) or per face (face format 1), not both";
    return false;
  }
  if ((vf & 2) && (ff & 2)) {
    error = "texture coordinates are per vertex (vertex format 2) or per face corner (face "
            "format 2), not both";
    return false;
  }
  return true;
}

bool ParseFormats(const std::string& text, int& vf, int& ff, std::string& error) {
  if (text.size() != 3 || text[1] != ',' || text[0] < '0' || text[0] > '9' || text[2] < '0' ||
      text[2] > '9') {
    error = "--format wants VERTEX,FACE format numbers, for example 1,2; got \"" + text + "\"";
    return false;
  }
  vf = text[0] - '0';
  ff = text[2] - '0';
  return CheckFormats(vf, ff, error);
}

bool CheckTextureDir(const std::string& dir, std::string& error) {
  size_t at = 0;
  while (true) {
    const size_t slash = dir.find('/', at);
    const std::string part = dir.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (!ValidStem(part)) {
      error = "--texture-dir \"" + dir + "\": folder names of letters, digits, '_' and '-' "
              "separated by '/'";
      return false;
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  if (dir.size() > 200) {
    error = "--texture-dir is longer than 200 bytes";
    return false;
  }
  return true;
}

std::string ArchiveTextureName(const std::string& dir, const std::string& source, int index,
                               const std::string& modelStem) {
  std::string stem;
  if (!source.empty() && source[0] == '*') {
    stem = modelStem + "_" + std::to_string(index);  // embedded in the model
  } else {
    const size_t slash = source.find_last_of("/\\");
    stem = slash == std::string::npos ? source : source.substr(slash + 1);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
  }
  std::string clean;
  for (char c : stem) {
    if (clean.size() >= 48) break;
    clean += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  }
  if (clean.empty() || clean.find_first_not_of('_') == std::string::npos)
    clean = "Texture" + std::to_string(index);
  return dir + "/" + clean + ".tga";
}

namespace {

// One conversion's state, built up section by section by ConvertModel.
struct Conversion {
  Conversion(const Model& m, const ConvertOptions& options, MeshFileData& o_, ConvertReport& r)
      : model(m), o(options), out(o_), report(r) {}

  const Model& model;
  const ConvertOptions& o;
  MeshFileData& out;
  ConvertReport& report;
  int vf = 0, ff = 0;
  bool texCoords = false;
  ShadeSource shades = ShadeSource::kAuto;
  std::vector<bool> used;                 // vertices some face uses
  std::vector<std::array<int, 3>> q;      // their engine-unit positions
  std::vector<int> outIndex;              // output vertex of each model vertex
  std::vector<double> shadeSum;           // per output vertex
  std::vector<int> shadeCount;
  std::vector<int> nameOf;                // texture name of each material, -1: none yet
  std::vector<std::string> names;
  std::vector<uint16_t> faceNames;
  bool untexturedFaces = false;

  // Engine axes: x right, y up, z toward the viewer; a Z-up model turns
  // about x by a quarter turn, which keeps its winding.
  std::array<float, 3> Axes(const float* p) const {
    return o.up == UpAxis::kZ ? std::array<float, 3>{p[0], p[2], -p[1]}
                              : std::array<float, 3>{p[0], p[1], p[2]};
  }

  // The formats (chosen from the model when not given) and the options,
  // checked against what the model has.
  bool ChooseFormats(std::string& error) {
    const bool textured = model.hasUVs && !model.textures.empty();
    vf = o.vertexFormat, ff = o.faceFormat;
    if (vf < 0 || ff < 0) {
      vf = 1;
      ff = textured ? 2 : 0;
    }
    if (!CheckFormats(vf, ff, error)) return false;
    texCoords = (vf & 2) || (ff & 2);
    if (texCoords && !model.hasUVs) {
      error = "the format asks for texture coordinates and the model has none; try --format 1,0";
      return false;
    }
    if (texCoords && model.textures.empty()) {
      error = "the format asks for texture coordinates and no material of the model names a "
              "texture; try --format 1,0";
      return false;
    }
    if (!CheckTextureDir(o.textureDir, error)) return false;
    if (!(o.size >= 1 && o.size <= 30000)) {
      error = "--size must be 1 to 30000 engine units";
      return false;
    }
    shades = o.shades;
    if (shades == ShadeSource::kColours && !model.hasColours) {
      error = "--shades colours: the model has no vertex colours";
      return false;
    }
    if (shades == ShadeSource::kAuto)
      shades = model.hasColours ? ShadeSource::kColours : ShadeSource::kNormals;
    return true;
  }

  // The used vertices centred and scaled so that the largest side is
  // o.size engine units.
  bool PlaceVertices(std::string& error) {
    std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    used.assign(model.vertices.size(), false);
    for (uint32_t i : model.indices) used[i] = true;
    for (size_t i = 0; i < model.vertices.size(); ++i) {
      if (!used[i]) continue;
      const auto p = Axes(model.vertices[i].position);
      for (int c = 0; c < 3; ++c)
        lo[c] = std::min(lo[c], double(p[c])), hi[c] = std::max(hi[c], double(p[c]));
    }
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    if (!(extent > 0) || !std::isfinite(extent)) {
      error = "every vertex of the model lies at one point";
      return false;
    }
    const double factor = o.size / extent;
    q.resize(model.vertices.size());
    for (size_t i = 0; i < model.vertices.size(); ++i) {
      const auto p = Axes(model.vertices[i].position);
      for (int c = 0; c < 3; ++c)
        q[i][size_t(c)] = int(std::lround((p[c] - (lo[c] + hi[c]) / 2) * factor));
    }
    return true;
  }

  static bool UvInRange(const ModelVertex& v, std::string& error) {
    for (int k = 0; k < 2; ++k) {
      if (std::abs(std::round(double(v.uv[k]) * 256)) > 32767) {
        error = "texture coordinates reach beyond 127 texture repeats";
        return false;
      }
    }
    return true;
  }

  // Output vertices: one per position (and per texture coordinate pair when
  // the vertices carry them); shades of merged vertices are averaged.
  bool BuildVertices(std::string& error) {
    std::map<std::array<int, 5>, int> lookup;
    outIndex.assign(model.vertices.size(), -1);
    for (size_t i = 0; i < model.vertices.size(); ++i) {
      if (!used[i]) continue;
      const ModelVertex& v = model.vertices[i];
      std::array<int, 5> key{q[i][0], q[i][1], q[i][2], 0, 0};
      if (vf & 2) {
        if (!UvInRange(v, error)) return false;
        key[3] = int(std::lround(v.uv[0] * 256.0));
        key[4] = int(std::lround(v.uv[1] * 256.0));
      }
      auto [it, fresh] = lookup.emplace(key, int(lookup.size()));
      outIndex[i] = it->second;
      if (fresh) {
        for (int c = 0; c < 3; ++c) {
          if (std::abs(q[i][size_t(c)]) > 32767) {
            error = "--size too large for 16-bit coordinates";
            return false;
          }
          out.vertices.push_back(int16_t(q[i][size_t(c)]));
        }
        if (vf & 2) out.texCoords.insert(out.texCoords.end(), {int16_t(key[3]), int16_t(key[4])});
        shadeSum.push_back(0);
        shadeCount.push_back(0);
      }
      const auto n = Axes(v.normal);
      shadeSum[size_t(it->second)] +=
          shades == ShadeSource::kColours ? ColourShade(v.colour) : LightShade(n);
      shadeCount[size_t(it->second)] += 1;
    }
    if (lookup.size() > 65535) {
      error = "the mesh has " + std::to_string(lookup.size()) +
              " vertices; a mesh file holds at most 65535: lower --faces";
      return false;
    }
    return true;
  }

  // A face's shade: the mean of its corners' colours, or the light on its
  // normal.
  int FaceShade(const uint32_t* c) const {
    if (shades == ShadeSource::kColours)
      return (ColourShade(model.vertices[c[0]].colour) + ColourShade(model.vertices[c[1]].colour) +
              ColourShade(model.vertices[c[2]].colour)) / 3;
    std::array<float, 3> p[3];
    for (int k = 0; k < 3; ++k) p[k] = Axes(model.vertices[c[k]].position);
    const std::array<float, 3> e1{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const std::array<float, 3> e2{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    return LightShade({e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]});
  }

  // The texture name of a face's material, named on first use.
  uint16_t FaceTextureName(const uint32_t* c) {
    int m = model.vertices[c[0]].material;
    if (m < 0) {
      untexturedFaces = true;
      m = 0;
    }
    if (nameOf[size_t(m)] < 0) {
      nameOf[size_t(m)] = int(names.size());
      names.push_back(
          ArchiveTextureName(o.textureDir, model.textures[size_t(m)], int(names.size()), o.modelStem));
      report.textureSources.push_back(model.textures[size_t(m)]);
      report.textureOfName.push_back(m);
    }
    return uint16_t(nameOf[size_t(m)]);
  }

  // The faces that keep an area at 16-bit precision, with their texture
  // coordinates, shades and texture names; then the vertex shades.
  bool BuildFaces(std::string& error) {
    nameOf.assign(model.textures.size(), -1);
    for (size_t f = 0; f < model.indices.size() / 3; ++f) {
      const uint32_t* c = &model.indices[f * 3];
      const int a = outIndex[c[0]], b = outIndex[c[1]], d = outIndex[c[2]];
      if (a == b || b == d || a == d) continue;  // collapsed at 16-bit precision
      out.faces.insert(out.faces.end(), {uint16_t(a), uint16_t(b), uint16_t(d)});
      if (ff & 2) {
        for (int k = 0; k < 3; ++k) {
          const ModelVertex& v = model.vertices[c[k]];
          if (!UvInRange(v, error)) return false;
          out.texCoords.push_back(int16_t(std::lround(v.uv[0] * 256.0)));
          out.texCoords.push_back(int16_t(std::lround(v.uv[1] * 256.0)));
        }
      }
      if (ff & 1) out.shades.push_back(uint8_t(FaceShade(c)));
      if (texCoords) faceNames.push_back(FaceTextureName(c));
    }
    const size_t faceCount = out.faces.size() / 3;
    if (faceCount == 0) {
      error = "no face of the model keeps an area at 16-bit precision";
      return false;
    }
    if (faceCount > 65535 || out.texCoords.size() / 2 > 65535) {
      error = "the mesh has " + std::to_string(faceCount) + " faces; a mesh file holds at most " +
              std::string((ff & 2) ? "21845 with texture coordinates per face corner" : "65535") +
              ": lower --faces";
      return false;
    }
    if (vf & 1)
      for (size_t i = 0; i < shadeSum.size(); ++i)
        out.shades.push_back(uint8_t(std::lround(shadeSum[i] / std::max(1, shadeCount[i]))));
    return true;
  }

  // Two textures that come out under one name are one texture.
  void MergeTextureNames() {
    std::vector<int> merged(names.size());
    std::vector<std::string> unique, sources;
    std::vector<int> origins;
    for (size_t k = 0; k < names.size(); ++k) {
      const auto it = std::find(unique.begin(), unique.end(), names[k]);
      merged[k] = int(it - unique.begin());
      if (it == unique.end()) {
        unique.push_back(names[k]);
        sources.push_back(report.textureSources[k]);
        origins.push_back(report.textureOfName[k]);
      } else {
        report.notes.push_back("two textures of the model are both named " + names[k]);
      }
    }
    report.textureSources = sources;
    report.textureOfName = origins;
    for (uint16_t& n : faceNames) n = uint16_t(merged[n]);
    out.textureNames = unique;
    if (unique.size() > 1) out.faceTextures = faceNames;
    if (untexturedFaces)
      report.notes.push_back("faces whose material has no texture use " + out.textureNames[0]);
  }

  // The formats written and the bounds reported.
  void Finish() {
    out.vertexFormat = int16_t(vf);
    out.faceFormat = int16_t(ff);
    for (int c = 0; c < 3; ++c) report.bounds[c] = 32767, report.bounds[c + 3] = -32767;
    for (size_t i = 0; i < out.vertices.size(); ++i) {
      const int c = int(i % 3);
      report.bounds[c] = std::min<int>(report.bounds[c], out.vertices[i]);
      report.bounds[c + 3] = std::max<int>(report.bounds[c + 3], out.vertices[i]);
    }
  }
};

}  // namespace

bool ConvertModel(const Model& model, const ConvertOptions& o, MeshFileData& out,
                  ConvertReport& report, std::string& error) {
  report.simplifiedFaces = model.FaceCount();
  Conversion c(model, o, out, report);
  if (!c.ChooseFormats(error) || !c.PlaceVertices(error) || !c.BuildVertices(error) ||
      !c.BuildFaces(error))
    return false;
  c.MergeTextureNames();
  c.Finish();
  return true;
}

namespace {

template <typename T>
void Put(std::string& b, const T& v) {
  b.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void PutBytes(std::string& b, const void* p, size_t n) {
  Put(b, uint64_t(n));
  b.append(static_cast<const char*>(p), n);
}

struct Reader {
  const std::string& b;
  size_t at = 0;
  bool ok = true;
  template <typename T>
  T Get() {
    T v{};
    if (b.size() - at < sizeof v) return ok = false, v;
    std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  bool GetBytes(void* p, size_t element, size_t& count) {
    const uint64_t n = Get<uint64_t>();
    if (!ok || n > b.size() - at || n % element) return ok = false;
    if (n && p) std::memcpy(p, b.data() + at, size_t(n));
    count = size_t(n / element);
    at += n;
    return true;
  }
  uint64_t PeekSize() {
    uint64_t v = 0;
    if (b.size() - at >= sizeof v) std::memcpy(&v, b.data() + at, sizeof v);
    return v;
  }
};

std::string Serialise(const Model& m) {
  std::string b;
  Put(b, int32_t(m.meshCount));
  Put(b, uint8_t(m.hasNormals)), Put(b, uint8_t(m.hasUVs)), Put(b, uint8_t(m.hasColours));
  PutBytes(b, m.vertices.data(), m.vertices.size() * sizeof(ModelVertex));
  PutBytes(b, m.indices.data(), m.indices.size() * sizeof(uint32_t));
  Put(b, uint64_t(m.textures.size()));
  for (const std::string& t : m.textures) PutBytes(b, t.data(), t.size());
  for (const std::vector<uint8_t>& e : m.embedded) PutBytes(b, e.data(), e.size());
  return b;
}

bool Deserialise(const std::string& b, Model& m) {
  Reader r{b};
  m = Model{};
  m.meshCount = r.Get<int32_t>();
  m.hasNormals = r.Get<uint8_t>(), m.hasUVs = r.Get<uint8_t>(), m.hasColours = r.Get<uint8_t>();
  size_t n = 0;
  if (!r.ok || r.PeekSize() > b.size()) return false;
  m.vertices.resize(size_t(r.PeekSize() / sizeof(ModelVertex)));
  if (!r.GetBytes(m.vertices.data(), sizeof(ModelVertex), n) || n != m.vertices.size()) return false;
  if (r.PeekSize() > b.size()) return false;
  m.indices.resize(size_t(r.PeekSize() / sizeof(uint32_t)));
  if (!r.GetBytes(m.indices.data(), sizeof(uint32_t), n) || n != m.indices.size()) return false;
  const uint64_t textures = r.Get<uint64_t>();
  if (!r.ok || textures > b.size()) return false;
  for (uint64_t k = 0; k < textures; ++k) {
    if (r.PeekSize() > b.size()) return false;
    std::string t(size_t(r.PeekSize()), '\0');
    if (!r.GetBytes(t.data(), 1, n)) return false;
    m.textures.push_back(t);
  }
  for (uint64_t k = 0; k < textures; ++k) {
    if (r.PeekSize() > b.size()) return false;
    std::vector<uint8_t> e(size_t(r.PeekSize()));
    if (!r.GetBytes(e.data(), 1, n)) return false;
    m.embedded.push_back(std::move(e));
  }
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) return false;
  for (ModelVertex& v : m.vertices)
    if (v.material >= int(m.textures.size())) return false;
  return r.ok && r.at == b.size();
}

}  // namespace

// The importer reads outside input with a large parser that can fail hard
// on damaged files (assertions, crashes). It runs in a child process that
// sends the model back through a pipe, so a damaged file ends in a message
// and a non-zero exit, never in a crash of the tool.
bool ImportModel(const std::string& path, Model& model, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot start the importer";
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "cannot start the importer";
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2), dup2(quiet, 1);
    Model m;
    std::string e;
    const std::string reply = ImportHere(path, m, e) ? "M" + Serialise(m) : "E" + e;
    size_t at = 0;
    while (at < reply.size()) {
      const ssize_t n = write(fds[1], reply.data() + at, reply.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string reply;
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty()) {
    error = path + ": the importer failed on this file (damaged, cut short or not a model)";
    return false;
  }
  if (reply[0] == 'E') {
    error = reply.substr(1);
    return false;
  }
  if (reply[0] != 'M' || !Deserialise(reply.substr(1), model)) {
    error = path + ": the importer's answer was damaged";
    return false;
  }
  return true;
}
