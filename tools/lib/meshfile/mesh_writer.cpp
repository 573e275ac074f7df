// Mesh files written in the engine's ".msh" layout (mesh_writer.h). Host tool
// code: plain bytes, the standard library only.
#include "tools/lib/meshfile/mesh_writer.h"

#include "platform/files/output_file.h"

namespace {
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
}  // namespace

std::vector<uint8_t> WriteMeshFile(const MeshFileData& m) {
  std::vector<uint8_t> out(48, 0);
  Put16(out, uint16_t(m.vertexFormat));
  Put16(out, uint16_t(m.faceFormat));
  Put16(out, uint32_t(m.vertices.size() / 3));
  Put16(out, uint32_t(m.faces.size() / 3));
  Put16(out, uint32_t(m.texCoords.size() / 2));
  Put16(out, uint32_t(m.faceTextures.size()));
  Put16(out, uint32_t(m.shades.size()));
  Put16(out, uint32_t(m.textureNames.size()));
  for (int16_t v : m.vertices) Put16(out, uint16_t(v));
  for (uint16_t f : m.faces) Put16(out, f);
  for (int16_t t : m.texCoords) Put16(out, uint16_t(t));
  for (uint16_t t : m.faceTextures) Put16(out, t);
  out.insert(out.end(), m.shades.begin(), m.shades.end());
  for (const std::string& name : m.textureNames) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  return out;
}

bool WriteMeshFile(const MeshFileData& mesh, const std::string& path) {
  const std::vector<uint8_t> bytes = WriteMeshFile(mesh);
  std::string error;
  return platform::WriteWholeFile(path, bytes.data(), bytes.size(), error);
}
