// meshconv IN OUT.msh: a model from an ordinary 3D tool as a mesh file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/parse_number.h"
#include "tools/lib/command_line/arguments.h"
#include "tools/lib/picture/image_io.h"
#include "tools/lib/picture/texture_picture.h"
#include "tools/meshconv/fit.h"
#include "tools/meshconv/meshconv.h"

using platform::ParseNumber;

namespace {

const char kHelp[] =
    "usage: meshconv IN OUT.msh [options]\n"
    "       meshconv IN.msh --info\n"
    "Reads any model the Open Asset Import Library reads (OBJ, glTF 2, PLY, STL,\n"
    "3DS, Collada, FBX and more), merges its meshes and writes a mesh file that\n"
    "LoadMesh accepts, checked against the heap beside a render context.\n"
    "  --faces N         at most N faces, simplified keeping silhouette and seams\n"
    "                    (default 2000: with a 128x128 texture that fits the\n"
    "                    618,496-byte heap beside a render context)\n"
    "  --size S          largest side of the model in engine units (default 200,\n"
    "                    the demos' object size); the model is centred\n"
    "  --format VF,FF    vertex and face formats: bits 1 = shade, 2 = texture\n"
    "                    coordinates (default 1,2 for a textured model, else 1,0)\n"
    "  --texture-dir D   archive folder of the texture names (default Tga24)\n"
    "  --up y|z          the model's up axis (default y; z turns it upright)\n"
    "  --shades auto|normals|colours\n"
    "                    shades from a fixed light on the normals or from the\n"
    "                    vertex colours (default: colours when the model has them)\n"
    "  --tga-dir DIR     TGA files of the texture names in DIR (converted with\n"
    "                    imgconv) count at their real size in the heap check\n"
    "  --embedded DIR    textures stored inside the model are written to DIR as\n"
    "                    TGA files under their archive names (imgconv defaults)\n"
    "  --info            prints counts, bounds, texture names and the heap the\n"
    "                    mesh needs when loaded\n"
    "  --help            this text\n";

int Fail(const std::string& message) { return ToolFailure("meshconv", message); }

void PrintSummary(const MeshFileSummary& s, const FitReport& fit) {
  std::printf("formats: vertex %d, face %d\n", s.vertexFormat, s.faceFormat);
  std::printf("vertices: %d\nfaces: %d\ntexture coordinate pairs: %d\nshades: %d\n", s.vertexCount,
              s.faceCount, s.texCoordCount, s.shadeCount);
  std::printf("textures: %zu\n", s.textureNames.size());
  for (const std::string& n : s.textureNames) std::printf("  %s\n", n.c_str());
  if (fit.fits) {
    std::printf("heap when loaded: %d bytes at the peak beside a render context (of %d free "
                "there), %d of %d in all; %s\n",
                fit.heapBeside, kHeapBesideContext, fit.heapTotal, kHeapBytes,
                fit.standIns ? "textures not found counted as 16x16" : "textures included");
    std::printf("loaded: %d vertices, %d faces in %d triangle lists\n", fit.loadedVertices,
                fit.loadedFaces, fit.lists);
  } else {
    std::printf("heap when loaded: does not fit beside a render context: %s\n", fit.message.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, error, value;
  ConvertOptions options;
  bool info = false;
  std::string tgaDir, embeddedDir;
  Arguments args(argc, argv);
  while (args.More()) {
    auto next = [&]() { return args.Value(value); };
    int64_t n = 0;
    if (args.Is("--help") || args.Is("-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (args.Is("--info")) {
      info = true;
    } else if (args.Is("--faces")) {
      if (!next() || !ParseNumber(value, 1, 65535, n)) return Fail("--faces wants 1 to 65535");
      options.faces = int(n);
    } else if (args.Is("--size")) {
      if (!next() || !ParseNumber(value, 1, 30000, n)) return Fail("--size wants 1 to 30000 engine units");
      options.size = double(n);
    } else if (args.Is("--format")) {
      if (!next()) return Fail("--format needs a value");
      if (!ParseFormats(value, options.vertexFormat, options.faceFormat, error)) return Fail(error);
    } else if (args.Is("--texture-dir")) {
      if (!next()) return Fail("--texture-dir needs a value");
      if (!CheckTextureDir(value, error)) return Fail(error);
      options.textureDir = value;
    } else if (args.Is("--tga-dir")) {
      if (!next()) return Fail("--tga-dir needs a folder");
      tgaDir = value;
    } else if (args.Is("--embedded")) {
      if (!next()) return Fail("--embedded needs a folder");
      embeddedDir = value;
    } else if (args.Is("--up")) {
      if (!next() || (value != "y" && value != "z")) return Fail("--up wants y or z");
      options.up = value == "z" ? UpAxis::kZ : UpAxis::kY;
    } else if (args.Is("--shades")) {
      if (!next() || (value != "auto" && value != "normals" && value != "colours"))
        return Fail("--shades wants auto, normals or colours");
      options.shades = value == "normals"   ? ShadeSource::kNormals
                       : value == "colours" ? ShadeSource::kColours
                                            : ShadeSource::kAuto;
    } else if (!args.TakeOperand({&in, &out}, kHelp, "more than one input and one output given", error)) {
      return Fail(error);
    }
  }
  if (in.empty() || (out.empty() && !info)) {
    std::fputs(kHelp, stderr);
    return 2;
  }

  const std::filesystem::path inPath(in);
  if (inPath.extension() == ".msh") {
    // An existing mesh file: only described.
    if (!out.empty()) return Fail(in + " is already a mesh file");
    std::vector<uint8_t> bytes;
    MeshFileSummary s;
    if (!ReadFileBytes(in, bytes, error) || !SummariseMeshFile(bytes, s, error))
      return Fail(in + ": " + error);
    std::vector<ArchiveEntry> textures;
    if (!tgaDir.empty() && !FindTextures(s.textureNames, tgaDir, textures, error)) return Fail(error);
    const FitReport fit = CheckFit(bytes, textures);
    PrintSummary(s, fit);
    int lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
    for (int i = 0; i < s.vertexCount * 3; ++i) {
      const int v = int16_t(bytes[64 + size_t(i) * 2] | bytes[65 + size_t(i) * 2] << 8);
      lo[i % 3] = std::min(lo[i % 3], v), hi[i % 3] = std::max(hi[i % 3], v);
    }
    if (s.vertexCount)
      std::printf("bounds: x %d..%d, y %d..%d, z %d..%d\n", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    return fit.fits ? 0 : 1;
  }

  Model model;
  if (!ImportModel(in, model, error)) return Fail(error);
  ConvertReport report;
  report.sourceFaces = model.FaceCount();
  report.sourceVertices = int(model.vertices.size());
  report.meshes = model.meshCount;
  if (!SimplifyModel(model, options.faces, error)) return Fail(in + ": " + error);
  options.modelStem = inPath.stem().string();
  MeshFileData data;
  if (!ConvertModel(model, options, data, report, error)) return Fail(in + ": " + error);
  const std::vector<uint8_t> bytes = WriteMeshFile(data);
  std::vector<ArchiveEntry> textures;
  for (size_t k = 0; k < data.textureNames.size(); ++k) {
    const std::vector<uint8_t>& stored = model.embedded[size_t(report.textureOfName[k])];
    if (stored.empty()) continue;
    const std::string file = data.textureNames[k].substr(data.textureNames[k].rfind('/') + 1);
    if (embeddedDir.empty()) {
      report.notes.push_back(data.textureNames[k] + " is stored in the model; --embedded DIR "
                             "writes it as a TGA");
      continue;
    }
    RgbaImage picture;
    TexturePicture texture;
    if (!ReadPicture(stored, picture, error) || !ConvertPicture(picture, PictureOptions{}, texture, error))
      return Fail(in + ": the texture stored as " + report.textureSources[k] + ": " + error);
    std::error_code ec;
    std::filesystem::create_directories(embeddedDir, ec);
    ArchiveEntry e{data.textureNames[k], EncodeTga24(texture.width, texture.height, texture.rgb)};
    if (!WriteFileBytes(embeddedDir + "/" + file, e.bytes, error)) return Fail(error);
    textures.push_back(std::move(e));
  }
  if (!tgaDir.empty() && !FindTextures(data.textureNames, tgaDir, textures, error)) return Fail(error);
  const FitReport fit = CheckFit(bytes, textures);
  if (!fit.fits)
    return Fail(in + ": the mesh does not fit the " + std::to_string(kHeapBesideContext) +
                " bytes the heap leaves beside a render context: " + fit.message +
                "; lower --faces");
  if (!out.empty() && !WriteFileBytes(out, bytes, error)) return Fail(error);
  for (const std::string& note : report.notes) std::fprintf(stderr, "meshconv: note: %s\n", note.c_str());
  if (info) {
    std::printf("source: %d meshes, %d vertices, %d faces\n", report.meshes, report.sourceVertices,
                report.sourceFaces);
    MeshFileSummary s;
    SummariseMeshFile(bytes, s, error);
    PrintSummary(s, fit);
    std::printf("bounds: x %d..%d, y %d..%d, z %d..%d\n", report.bounds[0], report.bounds[3],
                report.bounds[1], report.bounds[4], report.bounds[2], report.bounds[5]);
    for (size_t k = 0; k < report.textureSources.size(); ++k)
      std::printf("texture %zu: %s from \"%s\"\n", k, data.textureNames[k].c_str(),
                  report.textureSources[k].c_str());
  } else {
    std::printf("%s: %zu vertices, %zu faces (from %d), %zu textures, %d bytes of heap beside a "
                "render context\n",
                out.c_str(), data.vertices.size() / 3, data.faces.size() / 3, report.sourceFaces,
                data.textureNames.size(), fit.heapBeside);
  }
  return 0;
}
