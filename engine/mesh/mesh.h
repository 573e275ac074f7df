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

/// VertexFormat / FaceFormat bits: what each vertex or each face carries
/// besides its position or its three vertex indices.
enum : int32_t {
  kFormatShade = 1,      ///< a shade 0..255
  kFormatTexCoords = 2,  ///< texture coordinates (u, v; a face has three pairs)
};

/// Mesh error codes (Mesh::error).
enum : int32_t {
  kMeshNoMemory = 1,         ///< the heap is full
  kMeshBadVertexFormat = 4,  ///< unknown vertex format bits
  kMeshBadFaceFormat = 5,    ///< unknown face format bits
  kMeshShadeTwice = 6,       ///< shades asked for on both vertices and faces
  kMeshTexCoordsTwice = 7,   ///< texture coordinates on both
};

/// A run of consecutive faces drawn with one texture.
struct TriangleList {
  uint16_t faceCount;     ///< faces in the run
  uint16_t textureIndex;  ///< index into the TextureList the mesh is drawn with
};

/// An indexed triangle model in 16-bit integers, made by MeshCreate or
/// LoadMesh and freed by MeshFree.
struct Mesh {
  int16_t* vertices;        ///< vertexCount x vertexStride halfwords
  int32_t vertexCount;      ///< vertices
  int32_t vertexStride;     ///< halfwords per vertex: x, y, z, then shade and u, v as the format has them
  int16_t* faces;           ///< faceCount x faceStride halfwords; indices unsigned
  int32_t faceCount;        ///< faces
  int32_t faceStride;       ///< halfwords per face: a, b, c, then shade and three u, v pairs
  int32_t vertexTexOffset;  ///< 0 = none
  int32_t vertexShadeOffset;  ///< offset of a vertex's shade, 0 = none
  int32_t faceTexOffset;      ///< offset of a face's coordinates, 0 = none
  int32_t faceShadeOffset;    ///< offset of a face's shade, 0 = none
  TriangleList singleList;    ///< the one run of a mesh in one texture
  TriangleList* lists;      ///< points at singleList when there is one run
  int32_t listCount;        ///< runs in lists
  int32_t error;            ///< the kMesh... code of the last failure, 0 = none
};

/// The vertex indices of one face.
struct FaceIndices {
  int32_t a;  ///< first vertex
  int32_t b;  ///< second vertex
  int32_t c;  ///< third vertex
};

/// The vertex store element of the mesh pipeline (SetRenderBuffers sizes
/// the store): a vertex in view space and on the screen.
struct ViewVertex {
  int16_t x;         ///< view x
  int16_t y;         ///< view y
  int16_t depth;     ///< -view z
  int16_t clipCode;  ///< ClipCode bits
  int16_t screenX;   ///< screen column
  int16_t screenY;   ///< screen row
};
static_assert(sizeof(ViewVertex) == 12);

/// Makes an empty mesh of `vertexCount` vertices and `faceCount` faces with
/// the kFormat... bits given, zeroed, from the heap, as one run of faces.
/// Returns 1, or 0 with mesh.error set. Free with MeshFree.
int MeshCreate(Mesh& mesh, int32_t vertexFormat, int32_t vertexCount, int32_t faceFormat,
               int32_t faceCount);
/// Gives the mesh's arrays back to the heap. Safe on a zeroed mesh.
void MeshFree(Mesh& mesh);
/// Sets vertex i's position (16-bit point units); out-of-range i is ignored.
void MeshSetVertex(Mesh& mesh, int32_t i, int32_t x, int32_t y, int32_t z);
/// Vertex i's position; 0, 0, 0 for an i out of range.
Vec3 MeshGetVertex(const Mesh& mesh, int32_t i);
/// Sets face i to vertices a, b, c (counter-clockwise on the screen when it
/// faces the camera); out-of-range i is ignored.
void MeshSetFace(Mesh& mesh, int32_t i, int32_t a, int32_t b, int32_t c);
/// Face i's vertex indices; 0, 0, 0 for an i out of range.
FaceIndices MeshGetFace(const Mesh& mesh, int32_t i);
/// Sets the texture coordinates of vertex i (two values, u and v) or, when
/// the faces carry them, of face i (six: u, v for a, b and c); 256 is one
/// texture size.
void MeshSetTexCoords(Mesh& mesh, int32_t i, const int16_t* values);
/// Sets the shade 0..255 of face i when faces carry shades, else of vertex i.
void MeshSetShade(Mesh& mesh, int32_t i, int32_t shade);
/// Writes each face's unit normal (Q14 x, y, z) to out, `step` halfwords
/// apart (at least 3). Returns 1, 0 for a step below 3.
int MeshFaceNormals(Mesh& mesh, int16_t* out, int32_t step);
/// Writes each vertex's unit normal (Q14, the mean of its faces') to out,
/// `step` halfwords apart. Returns 1, or 0 for a step below 3 or a full heap.
int MeshVertexNormals(Mesh& mesh, int16_t* out, int32_t step);
/// Merges vertices whose positions, shades and texture coordinates differ by
/// no more than the tolerances, and renumbers the faces. Returns 1, or 0
/// with kMeshNoMemory.
int MeshWeld(Mesh& mesh, int32_t positionTolerance, int32_t shadeTolerance, int32_t texTolerance);
/// Orders the faces by texture (faceTextures[i] - textureBase for face i;
/// null: one run) and makes the runs DrawTriangleList draws. Returns 1, or 0
/// with kMeshNoMemory.
int MeshBuildTriangleLists(Mesh& mesh, const uint16_t* faceTextures, int32_t textureBase);

/// Draws the mesh as seen by ctx.camera; textures null draws untextured.
/// Returns 0 when drawn, non-zero when refused (more vertices than the store).
int32_t DrawTriangleList(RenderContext& ctx, const Mesh& mesh, const TextureList* textures);

/// Mesh file error codes (MeshFile::error).
enum : int32_t {
  kMeshFileMissing = 1,        ///< not in the archive, or unreadable
  kMeshFileBadTextures = 2,    ///< a face names a texture the file does not list
  kMeshFileNoMemory = 4,       ///< the heap is full
  kMeshFileBadCounts = 8,      ///< the counts need more bytes than the file has
  kMeshFileWeldFailed = 9,     ///< MeshWeld failed
  kMeshFileListsFailed = 10,   ///< MeshBuildTriangleLists failed
  kMeshFileNoTextureList = 12, ///< textured, but no TextureList given
  kMeshFileTextureFailed = 13, ///< a texture could not be loaded into the list
};

/// The 64-byte header of a mesh file, decoded.
struct MeshFileHeader {
  uint8_t unused[48];          ///< kept as read
  int16_t vertexFormat;        ///< the kFormat... bits of the stored vertices
  int16_t faceFormat;          ///< the kFormat... bits of the stored faces
  uint16_t vertexCount;        ///< vertices stored
  uint16_t faceCount;          ///< faces stored
  uint16_t texCoordCount;      ///< texture coordinate pairs stored
  uint16_t faceTextureCount;   ///< face texture numbers stored
  uint16_t shadeCount;         ///< shades stored
  uint16_t textureNameCount;   ///< texture names listed
};
static_assert(sizeof(MeshFileHeader) == 64);

/// A mesh file read from the archive: its header and, until freed, its
/// payload with pointers to each part.
struct MeshFile {
  MeshFileHeader header;     ///< decoded field by field (little-endian)
  uint8_t* payload;          ///< one allocation of file size - 64 bytes
  uint32_t payloadSize;      ///< its bytes
  const uint8_t* vertexData;       ///< positions, inside the payload
  const uint8_t* faceData;         ///< vertex indices
  const uint8_t* texCoordData;     ///< texture coordinates
  const uint8_t* faceTextureData;  ///< face texture numbers
  const uint8_t* shadeData;        ///< shades
  const char* textureNames;        ///< the texture names, each terminated
  int32_t error;             ///< the kMeshFile... code of the last failure, 0 = none
};

/// Loads the mesh file `name` from the archive into `mesh`: the formats
/// wanted (-1: the file's own), positions scaled by `scale` / 256 (its low
/// 24 bits), vertices welded when `weld` is non-zero, its textures loaded
/// into `textures` and the faces grouped into runs by texture. Returns 1, or
/// 0 with file.error set and nothing left allocated. The file's payload is
/// freed either way; free the mesh with MeshFree.
int LoadMesh(MeshFile& file, const char* name, Mesh& mesh, int32_t vertexFormat,
             int32_t faceFormat, int32_t scale, TextureList* textures, int32_t weld);
/// Reads the mesh file `name` without making a mesh. Returns 1 with the
/// payload allocated (free it with MeshFileFree), or 0 (file.error names
/// a damaged file; 0 there means missing).
int MeshFileRead(MeshFile& file, const char* name);
/// Frees the payload MeshFileRead allocated (LoadMesh frees its own); the
/// file's part pointers are null afterwards. Safe on a zeroed file.
void MeshFileFree(MeshFile& file);
/// Copies a read file's positions, faces, shades and coordinates into a
/// mesh made with its counts, positions scaled by `scale` / 256. Returns 1,
/// or 0 when the counts differ or the payload is missing.
int MeshFileFill(MeshFile& file, Mesh& mesh, int32_t vertexFormat, int32_t faceFormat,
                 int32_t scale);

}  // namespace tessalo
