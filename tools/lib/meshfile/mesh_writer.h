// Writes mesh files in the engine's ".msh" layout (a 64-byte header, then
// vertices, faces, texture coordinates, face texture indices, shades and
// zero-terminated texture names). Host tool code: used by assetgen, meshconv
// and the tests to build fixtures in code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MeshFileData {
  int16_t vertexFormat = 0;            // header default VertexFormat
  int16_t faceFormat = 0;              // header default FaceFormat
  std::vector<int16_t> vertices;       // x, y, z per vertex
  std::vector<uint16_t> faces;         // a, b, c per face
  std::vector<int16_t> texCoords;      // u, v per pair (V pairs or 3F pairs)
  std::vector<uint16_t> faceTextures;  // texture name number per face (or empty)
  std::vector<uint8_t> shades;         // per vertex (V) or per face (F), or empty
  std::vector<std::string> textureNames;
};

std::vector<uint8_t> WriteMeshFile(const MeshFileData& mesh);
bool WriteMeshFile(const MeshFileData& mesh, const std::string& path);
