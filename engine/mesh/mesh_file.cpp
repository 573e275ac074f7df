// The ".msh" reader: a 64-byte header of counts, then vertices, faces,
// texture coordinates, face texture indices, shades and texture names, all
// little-endian and unaligned. MeshFileRead checks every count against the
// bytes the file actually holds before any part is used; MeshFileFill and
// LoadMesh turn the parts into a Mesh in the caller's formats.
#include "engine/mesh/mesh.h"

#include "engine/render/texture.h"
#include "resources/pak.h"
#include "runtime/bytes.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

constexpr int32_t kHeaderBytes = 64;

inline int32_t ReadSigned16(const uint8_t* p) { return int16_t(uint16_t(ReadLe16(p))); }

void DecodeHeader(MeshFileHeader& h, const uint8_t* b) {
  for (int i = 0; i < 48; ++i) h.unused[i] = b[i];
  h.vertexFormat = int16_t(uint16_t(ReadLe16(b + 48)));
  h.faceFormat = int16_t(uint16_t(ReadLe16(b + 50)));
  h.vertexCount = uint16_t(ReadLe16(b + 52));
  h.faceCount = uint16_t(ReadLe16(b + 54));
  h.texCoordCount = uint16_t(ReadLe16(b + 56));
  h.faceTextureCount = uint16_t(ReadLe16(b + 58));
  h.shadeCount = uint16_t(ReadLe16(b + 60));
  h.textureNameCount = uint16_t(ReadLe16(b + 62));
}

void ReleasePayload(MeshFile& file) {
  Free(file.payload);
  file.payload = nullptr;
  file.payloadSize = 0;
  file.vertexData = file.faceData = file.texCoordData = nullptr;
  file.faceTextureData = file.shadeData = nullptr;
  file.textureNames = nullptr;
}

// Sets the part pointers; 0 when the counts need more bytes than the payload
// holds or a texture name runs past the end of the file.
int LayOutParts(MeshFile& file) {
  const MeshFileHeader& h = file.header;
  const uint8_t* p = file.payload;
  const uint32_t size = file.payloadSize;
  uint32_t offset = 0;
  const uint32_t parts[5] = {uint32_t(h.vertexCount) * 6, uint32_t(h.faceCount) * 6,
                             uint32_t(h.texCoordCount) * 4, uint32_t(h.faceTextureCount) * 2,
                             uint32_t(h.shadeCount)};
  const uint8_t** starts[5] = {&file.vertexData, &file.faceData, &file.texCoordData,
                               &file.faceTextureData, &file.shadeData};
  for (int k = 0; k < 5; ++k) {
    if (parts[k] > size - offset) return 0;
    *starts[k] = p + offset;
    offset += parts[k];
  }
  file.textureNames = reinterpret_cast<const char*>(p + offset);
  for (uint32_t n = 0; n < h.textureNameCount; ++n) {
    while (offset < size && p[offset] != 0) ++offset;
    if (offset == size) return 0;  // no terminator inside the file
    ++offset;
  }
  return 1;
}

}  // namespace

int MeshFileRead(MeshFile& file, const char* name) {
  MemSet(&file, 0, sizeof(MeshFile));
  PakFile* f = PakOpen(name, "rb");
  if (f == nullptr) {
    file.error = kMeshFileMissing;
    return 0;
  }
  int ok = 0;
  if (PakSeek(f, 0, 2) == 0) {
    const int32_t size = PakTell(f);
    if (size > kHeaderBytes && PakSeek(f, 0, 0) == 0) {
      file.payload = static_cast<uint8_t*>(Malloc(size - kHeaderBytes));
      uint8_t header[kHeaderBytes];
      if (file.payload != nullptr && PakRead(header, 1, kHeaderBytes, f) == kHeaderBytes &&
          PakRead(file.payload, 1, size - kHeaderBytes, f) == size - kHeaderBytes) {
        DecodeHeader(file.header, header);
        file.payloadSize = uint32_t(size - kHeaderBytes);
        ok = 1;
      }
    }
  }
  PakClose(f);
  if (!ok) {
    ReleasePayload(file);
    file.error = kMeshFileMissing;
    return 0;
  }
  if (!LayOutParts(file)) {
    ReleasePayload(file);
    file.error = kMeshFileBadCounts;
    return 0;
  }
  return 1;
}

int MeshFileFill(MeshFile& file, Mesh& mesh, int32_t vertexFormat, int32_t faceFormat,
                 int32_t scale) {
  const MeshFileHeader& h = file.header;
  const int32_t V = h.vertexCount, F = h.faceCount;
  const int32_t S = h.shadeCount, P = h.texCoordCount;
  if (file.payload == nullptr || mesh.vertexCount != V || mesh.faceCount != F) return 0;
  // Every corner must name one of the file's vertices.
  for (int32_t j = 0; j < F * 3; ++j)
    if (int32_t(ReadLe16(file.faceData + j * 2)) >= V) return 0;

  const int32_t s = scale & 0xFFFFFF;
  for (int32_t i = 0; i < V; ++i) {
    const uint8_t* v = file.vertexData + i * 6;
    MeshSetVertex(mesh, i, MulWrap(s, ReadSigned16(v)) >> 8, MulWrap(s, ReadSigned16(v + 2)) >> 8,
                  MulWrap(s, ReadSigned16(v + 4)) >> 8);
  }

  if (vertexFormat & kFormatShade) {
    // A mesh without vertices has no vertex array to offset into.
    int16_t* shade = V > 0 ? mesh.vertices + mesh.vertexShadeOffset : nullptr;
    const int32_t stride = mesh.vertexStride;
    if (S == 0) {
      for (int32_t i = 0; i < V; ++i) shade[i * stride] = 255;
    } else if (S == V) {
      for (int32_t i = 0; i < V; ++i) shade[i * stride] = file.shadeData[i];
    } else if (S == F) {
      // Each vertex takes the mean shade of the faces that use it.
      int32_t* sums = static_cast<int32_t*>(Malloc(V * 8));
      if (sums == nullptr) return 0;
      int32_t* uses = sums + V;
      MemSet(sums, 0, V * 8);
      for (int32_t j = 0; j < F; ++j) {
        for (int k = 0; k < 3; ++k) {
          const int32_t v = int32_t(ReadLe16(file.faceData + j * 6 + k * 2));
          sums[v] += file.shadeData[j];
          uses[v] += 1;
        }
      }
      int ok = 1;
      for (int32_t i = 0; i < V; ++i) {
        if (uses[i] == 0) {
          ok = 0;
          break;
        }
        shade[i * stride] = int16_t(sums[i] / uses[i]);
      }
      Free(sums);
      if (!ok) return 0;
    } else {
      return 0;
    }
  }

  if (vertexFormat & kFormatTexCoords) {
    if (P != V) return 0;
    for (int32_t i = 0; i < V; ++i) {
      const int16_t uv[2] = {int16_t(ReadSigned16(file.texCoordData + i * 4)),
                             int16_t(ReadSigned16(file.texCoordData + i * 4 + 2))};
      MeshSetTexCoords(mesh, i, uv);
    }
  }

  for (int32_t j = 0; j < F; ++j) {
    const uint8_t* f = file.faceData + j * 6;
    MeshSetFace(mesh, j, int32_t(ReadLe16(f)), int32_t(ReadLe16(f + 2)), int32_t(ReadLe16(f + 4)));
  }

  if (faceFormat & kFormatShade) {
    if (S == 0) {
      for (int32_t j = 0; j < F; ++j) MeshSetShade(mesh, j, 255);
    } else if (S == F) {
      for (int32_t j = 0; j < F; ++j) MeshSetShade(mesh, j, file.shadeData[j]);
    } else if (S == V) {
      for (int32_t j = 0; j < F; ++j) {
        const uint8_t* f = file.faceData + j * 6;
        const int32_t sum = file.shadeData[ReadLe16(f)] + file.shadeData[ReadLe16(f + 2)] +
                            file.shadeData[ReadLe16(f + 4)];
        MeshSetShade(mesh, j, (sum * 21845) >> 16);
      }
    } else {
      return 0;
    }
  }

  if (faceFormat & kFormatTexCoords) {
    if (P != 3 * F) return 0;
    for (int32_t j = 0; j < F; ++j) {
      int16_t uv[6];
      for (int k = 0; k < 6; ++k) uv[k] = int16_t(ReadSigned16(file.texCoordData + j * 12 + k * 2));
      MeshSetTexCoords(mesh, j, uv);
    }
  }
  return 1;
}

namespace {

// Loads the named textures and builds the runs of a textured mesh; returns
// the error code, 0 on success.
int32_t LoadTexturesAndLists(MeshFile& file, Mesh& mesh, TextureList* textures) {
  const MeshFileHeader& h = file.header;
  const int32_t F = mesh.faceCount;
  const int32_t N = h.textureNameCount, I = h.faceTextureCount;
  if (textures == nullptr) return kMeshFileNoTextureList;
  if (N == 0) return kMeshFileBadTextures;

  if (I == 0) {
    if (N != 1) return kMeshFileBadTextures;
    int32_t index = 0;
    if (!TextureListLoad(*textures, file.textureNames, &index)) return kMeshFileTextureFailed;
    return MeshBuildTriangleLists(mesh, nullptr, index) ? int32_t{0} : kMeshFileListsFailed;
  }

  if (I != F) return kMeshFileBadTextures;
  // Per face: the file's name number, then the list index it resolves to.
  uint16_t* listIndex = nullptr;
  uint8_t* resolved = nullptr;
  if (F > 0) {
    listIndex = static_cast<uint16_t*>(Malloc(F * 3));
    if (listIndex == nullptr) return kMeshFileNoMemory;
    resolved = reinterpret_cast<uint8_t*>(listIndex + F);
    MemSet(resolved, 0, F);
  }
  int32_t error = 0;
  const char* name = file.textureNames;
  for (int32_t k = 0; k < N && error == 0; ++k) {
    int32_t index = 0;
    if (!TextureListLoad(*textures, name, &index)) {
      error = kMeshFileTextureFailed;
      break;
    }
    for (int32_t j = 0; j < F; ++j) {
      if (int32_t(ReadLe16(file.faceTextureData + j * 2)) == k) {
        listIndex[j] = uint16_t(index);
        resolved[j] = 1;
      }
    }
    name += StrLen(name) + 1;
  }
  for (int32_t j = 0; j < F && error == 0; ++j)
    if (!resolved[j]) error = kMeshFileBadTextures;
  if (error == 0 && !MeshBuildTriangleLists(mesh, listIndex, 0)) error = kMeshFileListsFailed;
  Free(listIndex);
  return error;
}

// The runs of an untextured mesh, grouped by the file's face texture numbers
// when there is one per face.
int32_t BuildUntexturedLists(MeshFile& file, Mesh& mesh) {
  const int32_t F = mesh.faceCount;
  if (file.header.faceTextureCount == F && F > 0) {
    uint16_t* numbers = static_cast<uint16_t*>(Malloc(F * 2));
    if (numbers == nullptr) return kMeshFileNoMemory;
    for (int32_t j = 0; j < F; ++j) numbers[j] = uint16_t(ReadLe16(file.faceTextureData + j * 2));
    const int ok = MeshBuildTriangleLists(mesh, numbers, 0);
    Free(numbers);
    return ok ? int32_t{0} : kMeshFileListsFailed;
  }
  return MeshBuildTriangleLists(mesh, nullptr, 0) ? int32_t{0} : kMeshFileListsFailed;
}

}  // namespace

void MeshFileFree(MeshFile& file) { ReleasePayload(file); }

int LoadMesh(MeshFile& file, const char* name, Mesh& mesh, int32_t vertexFormat,
             int32_t faceFormat, int32_t scale, TextureList* textures, int32_t weld) {
  // The mesh starts empty so that a failure can always free it.
  MemSet(&mesh, 0, sizeof(Mesh));
  mesh.lists = &mesh.singleList;

  if (!MeshFileRead(file, name)) {
    if (file.error == 0) file.error = kMeshFileMissing;
    return 0;
  }
  file.error = 0;
  if (vertexFormat < 0) vertexFormat = file.header.vertexFormat;
  if (faceFormat < 0) faceFormat = file.header.faceFormat;

  if (!MeshCreate(mesh, vertexFormat, file.header.vertexCount, faceFormat, file.header.faceCount)) {
    file.error = kMeshFileNoMemory;
  } else if (!MeshFileFill(file, mesh, vertexFormat, faceFormat, scale)) {
    file.error = kMeshFileBadCounts;
  } else if (weld && !MeshWeld(mesh, 1, 8, 0)) {
    file.error = kMeshFileWeldFailed;
  } else if ((vertexFormat | faceFormat) & kFormatTexCoords) {
    file.error = LoadTexturesAndLists(file, mesh, textures);
  } else {
    file.error = BuildUntexturedLists(file, mesh);
  }

  ReleasePayload(file);
  if (file.error != 0) {
    MeshFree(mesh);
    return 0;
  }
  return 1;
}

}  // namespace tessalo
