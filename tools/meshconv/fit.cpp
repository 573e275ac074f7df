// Whether a mesh file fits the handheld (fit.h). Host tool: the engine run
// through engine_view, and the tools' file readers.
#include "tools/meshconv/fit.h"

#include <algorithm>
#include <filesystem>

#include "tools/lib/picture/image_io.h"

FitReport CheckFit(const std::vector<uint8_t>& meshFile, const std::vector<ArchiveEntry>& textures) {
  FitReport r;
  MeshFileSummary summary;
  if (!SummariseMeshFile(meshFile, summary, r.message)) return r;
  std::vector<ArchiveEntry> entries{{"Mesh/Check.msh", meshFile}};
  const std::vector<uint8_t> standIn(16 * 16 * 3, 0x9F);
  for (const std::string& name : summary.textureNames) {
    const auto given = std::find_if(textures.begin(), textures.end(),
                                    [&](const ArchiveEntry& e) { return e.path == name; });
    const bool twice = std::any_of(entries.begin(), entries.end(),
                                   [&](const ArchiveEntry& e) { return e.path == name; });
    if (twice) continue;
    if (given != textures.end()) entries.push_back(*given);
    else entries.push_back({name, EncodeTga24(16, 16, standIn)}), ++r.standIns;
  }
  std::string error;
  // Compressed, as `pak build` stores a file that shrinks: the reader then
  // assembles the whole file on the heap while LoadMesh copies it.
  const std::vector<uint8_t> archive = BuildArchive(entries, PakMode::kCompress, error);
  if (archive.empty()) {
    r.message = "cannot build a test archive: " + error;
    return r;
  }
  r.fits = true;
  for (int weld = 0; weld <= 1; ++weld) {
    LoadSettings s;
    s.weld = weld;
    const LoadMeasure m = MeasureLoad(archive, "Mesh/Check.msh", s);
    r.heapBeside = std::max(r.heapBeside, m.heapBeside);
    r.heapTotal = std::max(r.heapTotal, m.heapTotal);
    if (!m.loaded) {
      r.fits = false;
      r.message = m.message + (weld ? " (with the weld)" : "");
      return r;
    }
    if (!weld) {
      r.loadedVertices = m.vertexCount;
      r.loadedFaces = m.faceCount;
      r.lists = m.listCount;
    }
  }
  return r;
}

bool FindTextures(const std::vector<std::string>& names, const std::string& dir,
                  std::vector<ArchiveEntry>& out, std::string& error) {
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name.substr(name.rfind('/') + 1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    ArchiveEntry e{name, {}};
    if (!ReadFileBytes(path, e.bytes, error)) return false;
    out.push_back(std::move(e));
  }
  return true;
}
