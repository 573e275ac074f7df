// meshview FILE.msh: the mesh drawn by the engine from eight sides on one
// contact sheet, or a turntable of frames.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/png_file.h"
#include "platform/files/parse_number.h"
#include "tools/lib/command_line/arguments.h"
#include "tools/lib/picture/image_io.h"
#include "tools/lib/engineview/engine_view.h"

using platform::ParseNumber;

namespace {

const char kHelp[] =
    "usage: meshview FILE.msh [options]\n"
    "Loads the mesh with the engine's own LoadMesh beside a render context and\n"
    "draws it with DrawTriangleList from eight sides into one contact sheet PNG.\n"
    "FILE is a file on disk, or the mesh's name inside the archive given by --pak.\n"
    "  --pak FILE        archive to take the mesh and its textures from\n"
    "  --textures DIR    folder with the mesh's TGA textures (by file name; found\n"
    "                    there first); a texture found nowhere shows as a checker\n"
    "  --format VF,FF    formats to load it in (default: the file's own)\n"
    "  --scale S         LoadMesh scale, 256 = 1.0 (default 256)\n"
    "  --weld            load with the weld, as some demos do\n"
    "  --relight         shades from the demos' fixed light instead of the file's\n"
    "  --pitch A         camera elevation, 8192 = a full turn (default 500)\n"
    "  --out PATH        the contact sheet (default: FILE's name with .png), or\n"
    "                    with --frames the folder of the frames\n"
    "  --frames N        a turntable of N frames, PATH/frame_000.png onwards\n"
    "  --help            this text\n";

int Fail(const std::string& message) { return ToolFailure("meshview", message); }

std::vector<uint8_t> Checker() {
  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = ((i % 16) / 4 + (i / 16) / 4) % 2 ? 0xFF : 0x9F;
    rgb[size_t(i) * 3] = v, rgb[size_t(i) * 3 + 1] = 0x1F, rgb[size_t(i) * 3 + 2] = v;
  }
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, pakPath, textureDir, out, error, value;
  ViewSettings settings;
  int64_t frames = 0;
  Arguments args(argc, argv);
  while (args.More()) {
    auto next = [&]() { return args.Value(value); };
    int64_t n = 0;
    if (args.Is("--help") || args.Is("-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (args.Is("--pak")) {
      if (!next()) return Fail("--pak needs a file");
      pakPath = value;
    } else if (args.Is("--textures")) {
      if (!next()) return Fail("--textures needs a folder");
      textureDir = value;
    } else if (args.Is("--format")) {
      if (!next() || value.size() != 3 || value[1] != ',' || value[0] < '0' || value[0] > '3' ||
          value[2] < '0' || value[2] > '3')
        return Fail("--format wants VF,FF with each 0 to 3, for example 1,2");
      settings.load.vertexFormat = value[0] - '0';
      settings.load.faceFormat = value[2] - '0';
      if (settings.load.vertexFormat & settings.load.faceFormat)
        return Fail("--format: shades and texture coordinates are each per vertex or per face, "
                    "not both");
    } else if (args.Is("--scale")) {
      if (!next() || !ParseNumber(value, 1, 4096, n)) return Fail("--scale wants 1 to 4096");
      settings.load.scale = int(n);
    } else if (args.Is("--weld")) {
      settings.load.weld = 1;
    } else if (args.Is("--relight")) {
      settings.relight = true;
    } else if (args.Is("--pitch")) {
      if (!next() || !ParseNumber(value, 0, 8191, n)) return Fail("--pitch wants 0 to 8191");
      settings.pitch = int(n);
    } else if (args.Is("--out")) {
      if (!next()) return Fail("--out needs a path");
      out = value;
    } else if (args.Is("--frames")) {
      if (!next() || !ParseNumber(value, 1, 720, frames)) return Fail("--frames wants 1 to 720");
    } else if (!args.TakeOperand({&file}, kHelp, "one mesh at a time", error)) {
      return Fail(error);
    }
  }
  if (file.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  if (frames && out.empty()) return Fail("--frames needs --out DIR");
  if (out.empty()) out = std::filesystem::path(file).filename().replace_extension(".png").string();

  std::vector<uint8_t> pak;
  if (!pakPath.empty() && !ReadFileBytes(pakPath, pak, error)) return Fail(error);
  std::vector<uint8_t> mesh;
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    if (!ReadFileBytes(file, mesh, error)) return Fail(error);
  } else if (!pak.empty()) {
    std::vector<ArchiveEntry> got;
    if (!ExtractFromArchive(pak, {file}, got, error)) return Fail(pakPath + ": " + error);
    mesh = got[0].bytes;
  } else {
    const std::string why = WhyNotAFile(file);
    return Fail(file + ": " + (why.empty() ? "no such file" : why));
  }
  MeshFileSummary summary;
  if (!SummariseMeshFile(mesh, summary, error)) return Fail(file + ": " + error);

  std::vector<ArchiveEntry> entries{{"Mesh/View.msh", mesh}};
  for (const std::string& name : summary.textureNames) {
    bool dup = false;
    for (const ArchiveEntry& e : entries) dup |= e.path == name;
    if (dup) continue;
    const std::string local = textureDir + "/" + name.substr(name.rfind('/') + 1);
    std::vector<ArchiveEntry> got;
    if (!textureDir.empty() && std::filesystem::is_regular_file(local, ec)) {
      ArchiveEntry e{name, {}};
      if (!ReadFileBytes(local, e.bytes, error)) return Fail(error);
      entries.push_back(std::move(e));
    } else if (!pak.empty() && ExtractFromArchive(pak, {name}, got, error)) {
      entries.push_back(std::move(got[0]));
    } else {
      std::fprintf(stderr, "meshview: %s not found; drawn as a checker\n", name.c_str());
      entries.push_back({name, EncodeTga24(16, 16, Checker())});
    }
  }
  const std::vector<uint8_t> archive = BuildArchive(entries, PakMode::kStore, error);
  if (archive.empty()) return Fail("cannot build the view archive: " + error);

  std::vector<Frame> pictures;
  if (!RenderTurntable(archive, "Mesh/View.msh", settings, frames ? int(frames) : 8, pictures, error))
    return Fail(file + ": " + error);
  if (frames) {
    std::filesystem::create_directories(out, ec);
    for (size_t k = 0; k < pictures.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%03zu.png", k);
      if (!platform::WritePng8(out + name, pictures[k].rgb.data(), kFrameWidth, kFrameHeight, 3,
                               error))
        return Fail(error);
    }
    std::printf("%s: %zu frames\n", out.c_str(), pictures.size());
    return 0;
  }
  int w = 0, h = 0;
  const std::vector<uint8_t> sheet = ContactSheet(pictures, 4, w, h);
  if (!platform::WritePng8(out, sheet.data(), w, h, 3, error)) return Fail(error);
  std::printf("%s: %dx%d, eight views\n", out.c_str(), w, h);
  return 0;
}
