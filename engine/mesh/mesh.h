/// @file
/// Meshes: indexed triangle models in 16-bit integers with optional shades
/// and texture coordinates per vertex or per face; their preparation at load
/// (normals, welding, triangle-list runs), their per-frame drawing as seen by
/// the context's camera, and the mesh file reader.
#pragma once
#include <cstdint>

#include "engine/math/fixed_math.h"

namespace tessalo {

struct RenderContext;
struct TextureList;

/// VertexFormat / FaceFormat bits.
enum : int32_t {
  kFormatShade = 1,
  kFormatTexCoords = 2,
};

/// Mesh error codes.
enum : int32_t {
  kMeshNoMemory = 1,
  kMeshBadVertexFormat = 4,
  kMeshBadFaceFormat = 5,
  kMeshShadeTwice = 6,
  kMeshTexCoordsTwice = 7,
};

struct TriangleList {
  uint16_t faceCount;
  uint16_t textureIndex;
};

struct Mesh {
  int16_t* vertices;        ///< vertexCount x vertexStride halfwords
  int32_t vertexCount;
  int32_t vertexStride;
  int16_t* faces;           ///< faceCount x faceStride halfwords; indices unsigned
  int32_t faceCount;
  int32_t faceStride;
  int32_t vertexTexOffset;  ///< 0 = none
  int32_t vertexShadeOffset;
  int32_t faceTexOffset;
  int32_t faceShadeOffset;
  TriangleList singleList;
  TriangleList* lists;      ///< points at singleList when there is one run
  int32_t listCount;
  int32_t error;
};

struct FaceIndices {
  int32_t a, b, c;
};

/// The vertex store element of the mesh pipeline.
struct ViewVertex {
  int16_t x, y, depth, clipCode, screenX, screenY;
};
static_assert(sizeof(ViewVertex) == 12);

int MeshCreate(Mesh& mesh, int32_t vertexFormat, int32_t vertexCount, int32_t faceFormat,
               int32_t faceCount);
void MeshFree(Mesh& mesh);
void MeshSetVertex(Mesh& mesh, int32_t i, int32_t x, int32_t y, int32_t z);
Vec3 MeshGetVertex(const Mesh& mesh, int32_t i);
void MeshSetFace(Mesh& mesh, int32_t i, int32_t a, int32_t b, int32_t c);
FaceIndices MeshGetFace(const Mesh& mesh, int32_t i);
void MeshSetTexCoords(Mesh& mesh, int32_t i, const int16_t* values);
void MeshSetShade(Mesh& mesh, int32_t i, int32_t shade);
int MeshFaceNormals(Mesh& mesh, int16_t* out, int32_t step);
int MeshVertexNormals(Mesh& mesh, int16_t* out, int32_t step);
int MeshWeld(Mesh& mesh, int32_t positionTolerance, int32_t shadeTolerance, int32_t texTolerance);
int MeshBuildTriangleLists(Mesh& mesh, const uint16_t* faceTextures, int32_t textureBase);

/// Draws the mesh as seen by ctx.camera; textures null draws untextured.
/// Returns 0 when drawn, non-zero when refused (more vertices than the store).
int32_t DrawTriangleList(RenderContext& ctx, const Mesh& mesh, const TextureList* textures);

/// Mesh files.
enum : int32_t {
  kMeshFileMissing = 1,
  kMeshFileBadTextures = 2,
  kMeshFileNoMemory = 4,
  kMeshFileBadCounts = 8,
  kMeshFileWeldFailed = 9,
  kMeshFileListsFailed = 10,
  kMeshFileNoTextureList = 12,
  kMeshFileTextureFailed = 13,
};

struct MeshFileHeader {
  uint8_t unused[48];
  int16_t vertexFormat;
  int16_t faceFormat;
  uint16_t vertexCount;
  uint16_t faceCount;
  uint16_t texCoordCount;
  uint16_t faceTextureCount;
  uint16_t shadeCount;
  uint16_t textureNameCount;
};
static_assert(sizeof(MeshFileHeader) == 64);

struct MeshFile {
  MeshFileHeader header;     ///< decoded field by field (little-endian)
  uint8_t* payload;          ///< one allocation of file size - 64 bytes
  uint32_t payloadSize;
  const uint8_t* vertexData;
  const uint8_t* faceData;
  const uint8_t* texCoordData;
  const uint8_t* faceTextureData;
  const uint8_t* shadeData;
  const char* textureNames;
  int32_t error;
};

int LoadMesh(MeshFile& file, const char* name, Mesh& mesh, int32_t vertexFormat,
             int32_t faceFormat, int32_t scale, TextureList* textures, int32_t weld);
int MeshFileRead(MeshFile& file, const char* name);
/// Frees the payload MeshFileRead allocated (LoadMesh frees its own); the
/// file's part pointers are null afterwards. Safe on a zeroed file.
void MeshFileFree(MeshFile& file);
int MeshFileFill(MeshFile& file, Mesh& mesh, int32_t vertexFormat, int32_t faceFormat,
                 int32_t scale);

}  // namespace tessalo
