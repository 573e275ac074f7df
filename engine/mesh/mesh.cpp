// The mesh record and its load-time preparation: creation in the requested
// vertex and face formats, accessors, face and vertex normals, welding of
// nearly coincident vertices and the grouping of faces into triangle-list
// runs of one texture. Nothing here draws; see mesh_draw.cpp.
#include "engine/mesh/mesh.h"

#include "engine/mesh/mesh_internal.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace tessalo {

namespace {

// Allocates n bytes; a request for nothing succeeds with null.
bool AllocateZeroed(int16_t*& out, int32_t halfwords) {
  out = nullptr;
  if (halfwords == 0) return true;
  out = static_cast<int16_t*>(Malloc(halfwords * 2));
  if (out == nullptr) return false;
  MemSet(out, 0, halfwords * 2);
  return true;
}

inline bool VertexInRange(const Mesh& mesh, int32_t i) {
  return i >= 0 && i < mesh.vertexCount && mesh.vertices != nullptr;
}

inline bool FaceInRange(const Mesh& mesh, int32_t i) {
  return i >= 0 && i < mesh.faceCount && mesh.faces != nullptr;
}

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

Vec3 VertexAt(const Mesh& mesh, uint32_t index) {
  if (index >= uint32_t(mesh.vertexCount)) return Vec3{0, 0, 0};
  const int16_t* v = mesh.vertices + int32_t(index) * mesh.vertexStride;
  return Vec3{v[0], v[1], v[2]};
}

// The face normal of face i before normalisation; (0, 0, 0) for a degenerate
// face or one naming a vertex outside the mesh.
Vec3 RawFaceNormal(const Mesh& mesh, const int16_t* face) {
  const uint32_t a = uint16_t(face[0]), b = uint16_t(face[1]), c = uint16_t(face[2]);
  Vec3 n{0, 0, 0};
  const uint32_t count = uint32_t(mesh.vertexCount);
  if (a >= count || b >= count || c >= count) return n;
  FaceNormal(VertexAt(mesh, a), VertexAt(mesh, b), VertexAt(mesh, c), n);
  return n;
}

}  // namespace

int MeshCreate(Mesh& mesh, int32_t vertexFormat, int32_t vertexCount, int32_t faceFormat,
               int32_t faceCount) {
  MemSet(&mesh, 0, sizeof(Mesh));
  mesh.lists = &mesh.singleList;

  mesh.vertexStride = 3;
  if (vertexFormat & kFormatShade) {
    mesh.vertexShadeOffset = 3;
    mesh.vertexStride = 4;
  }
  if (vertexFormat & kFormatTexCoords) {
    mesh.vertexTexOffset = mesh.vertexStride;
    mesh.vertexStride += 2;
  }
  if (vertexFormat & ~(kFormatShade | kFormatTexCoords)) {
    mesh.error = kMeshBadVertexFormat;
    return 0;
  }

  mesh.faceStride = 3;
  if (faceFormat & kFormatShade) {
    mesh.faceShadeOffset = 3;
    mesh.faceStride = 4;
  }
  if (faceFormat & kFormatTexCoords) {
    mesh.faceTexOffset = mesh.faceStride;
    mesh.faceStride += 6;
  }
  if (faceFormat & ~(kFormatShade | kFormatTexCoords)) {
    mesh.error = kMeshBadFaceFormat;
    return 0;
  }
  if (vertexFormat & faceFormat & kFormatShade) {
    mesh.error = kMeshShadeTwice;
    return 0;
  }
  if (vertexFormat & faceFormat & kFormatTexCoords) {
    mesh.error = kMeshTexCoordsTwice;
    return 0;
  }

  // Counts beyond what 16-bit face indices and the heap's 32-bit sizes can
  // describe are refused as a shortage of memory.
  if (vertexCount < 0 || faceCount < 0 || vertexCount > 0x1000000 || faceCount > 0x1000000) {
    mesh.error = kMeshNoMemory;
    return 0;
  }
  if (!AllocateZeroed(mesh.vertices, vertexCount * mesh.vertexStride)) {
    mesh.error = kMeshNoMemory;
    return 0;
  }
  mesh.vertexCount = vertexCount;
  if (!AllocateZeroed(mesh.faces, faceCount * mesh.faceStride)) {
    mesh.error = kMeshNoMemory;
    return 0;
  }
  mesh.faceCount = faceCount;

  mesh.listCount = 1;
  mesh.singleList.faceCount = uint16_t(faceCount);
  mesh.singleList.textureIndex = 0;
  mesh.lists = &mesh.singleList;
  return 1;
}

void MeshFree(Mesh& mesh) {
  // Only an array made for several runs belongs to the heap; a record copied
  // by value still points at its original's singleList, which is not freed.
  if (mesh.lists != nullptr && mesh.lists != &mesh.singleList && mesh.listCount > 1)
    Free(mesh.lists);
  Free(mesh.vertices);
  Free(mesh.faces);
  mesh.lists = nullptr;
  mesh.vertices = nullptr;
  mesh.faces = nullptr;
}

void MeshSetVertex(Mesh& mesh, int32_t i, int32_t x, int32_t y, int32_t z) {
  if (!VertexInRange(mesh, i)) return;
  int16_t* v = mesh.vertices + i * mesh.vertexStride;
  v[0] = int16_t(x);
  v[1] = int16_t(y);
  v[2] = int16_t(z);
}

Vec3 MeshGetVertex(const Mesh& mesh, int32_t i) {
  if (!VertexInRange(mesh, i)) return Vec3{0, 0, 0};
  return VertexAt(mesh, uint32_t(i));
}

void MeshSetFace(Mesh& mesh, int32_t i, int32_t a, int32_t b, int32_t c) {
  if (!FaceInRange(mesh, i)) return;
  int16_t* f = mesh.faces + i * mesh.faceStride;
  f[0] = int16_t(a);
  f[1] = int16_t(b);
  f[2] = int16_t(c);
}

FaceIndices MeshGetFace(const Mesh& mesh, int32_t i) {
  if (!FaceInRange(mesh, i)) return FaceIndices{0, 0, 0};
  const int16_t* f = mesh.faces + i * mesh.faceStride;
  return FaceIndices{uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])};
}

void MeshSetTexCoords(Mesh& mesh, int32_t i, const int16_t* values) {
  if (mesh.vertexTexOffset != 0) {
    if (!VertexInRange(mesh, i)) return;
    int16_t* t = mesh.vertices + i * mesh.vertexStride + mesh.vertexTexOffset;
    t[0] = values[0];
    t[1] = values[1];
  } else if (mesh.faceTexOffset != 0) {
    if (!FaceInRange(mesh, i)) return;
    int16_t* t = mesh.faces + i * mesh.faceStride + mesh.faceTexOffset;
    for (int k = 0; k < 6; ++k) t[k] = values[k];
  }
}

void MeshSetShade(Mesh& mesh, int32_t i, int32_t shade) {
  if (mesh.faceShadeOffset != 0) {
    if (FaceInRange(mesh, i)) mesh.faces[i * mesh.faceStride + mesh.faceShadeOffset] = int16_t(shade);
  } else if (mesh.vertexShadeOffset != 0) {
    if (VertexInRange(mesh, i))
      mesh.vertices[i * mesh.vertexStride + mesh.vertexShadeOffset] = int16_t(shade);
  }
}

int MeshFaceNormals(Mesh& mesh, int16_t* out, int32_t step) {
  if (step < 3) return 0;
  for (int32_t i = 0; i < mesh.faceCount; ++i) {
    Vec3 n = RawFaceNormal(mesh, mesh.faces + i * mesh.faceStride);
    Normalize(n);
    int16_t* o = out + i * step;
    o[0] = int16_t(n.x);
    o[1] = int16_t(n.y);
    o[2] = int16_t(n.z);
  }
  return 1;
}

int MeshVertexNormals(Mesh& mesh, int16_t* out, int32_t step) {
  if (step < 3) return 0;
  int16_t* faceNormals = nullptr;
  if (mesh.faceCount > 0) {
    faceNormals = static_cast<int16_t*>(Malloc(mesh.faceCount * 6));
    if (faceNormals == nullptr) {
      mesh.error = kMeshNoMemory;
      return 0;
    }
    MeshFaceNormals(mesh, faceNormals, 3);
  }
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    int16_t* o = out + v * step;
    o[0] = o[1] = o[2] = 0;
  }
  // Each face normal enters the sums at one eighth of its length, so up to
  // eight full-length normals add up within 16 bits.
  const uint32_t count = uint32_t(mesh.vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const int16_t* face = mesh.faces + f * mesh.faceStride;
    const int16_t* n = faceNormals + f * 3;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = uint16_t(face[k]);
      if (v >= count) continue;
      int16_t* o = out + int32_t(v) * step;
      for (int c = 0; c < 3; ++c) o[c] = int16_t(o[c] + (n[c] >> 3));
    }
  }
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    int16_t* o = out + v * step;
    Vec3 n{o[0], o[1], o[2]};
    Normalize(n);
    o[0] = int16_t(n.x);
    o[1] = int16_t(n.y);
    o[2] = int16_t(n.z);
  }
  Free(faceNormals);
  return 1;
}

namespace {

struct WeldEntry {
  int32_t representative;  // the vertex this one merges into (itself if kept)
  int32_t mergedBefore;    // merged vertices with a lower index
  int32_t merged;
};

// One weld pass; returns the number of vertices merged.
int32_t WeldPass(Mesh& mesh, WeldEntry* entries, int32_t posTol, int32_t shadeTol, int32_t texTol) {
  const int32_t n = mesh.vertexCount;
  const int32_t stride = mesh.vertexStride;
  const int32_t so = mesh.vertexShadeOffset;
  const int32_t to = mesh.vertexTexOffset;
  for (int32_t i = 0; i < n; ++i) entries[i] = WeldEntry{i, 0, 0};

  int32_t mergedTotal = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (entries[j].merged) continue;
    int16_t* vj = mesh.vertices + j * stride;
    // j's values as they were before this vertex's merge.
    int16_t ref[6];
    for (int32_t k = 0; k < stride; ++k) ref[k] = vj[k];
    int32_t sum[6];
    for (int32_t k = 0; k < stride; ++k) sum[k] = ref[k];
    int32_t matches = 0;
    for (int32_t l = j + 1; l < n; ++l) {
      if (entries[l].merged) continue;
      const int16_t* vl = mesh.vertices + l * stride;
      if (Abs(vl[0] - ref[0]) > posTol || Abs(vl[1] - ref[1]) > posTol ||
          Abs(vl[2] - ref[2]) > posTol)
        continue;
      if (so != 0 && Abs(vl[so] - ref[so]) > shadeTol) continue;
      if (to != 0 && (Abs(vl[to] - ref[to]) > texTol || Abs(vl[to + 1] - ref[to + 1]) > texTol))
        continue;
      entries[l].merged = 1;
      entries[l].representative = j;
      for (int32_t k = 0; k < stride; ++k) sum[k] = AddWrap(sum[k], vl[k]);
      ++matches;
    }
    if (matches > 0) {
      for (int32_t k = 0; k < stride; ++k) vj[k] = int16_t(sum[k] / (matches + 1));
      mergedTotal += matches;
    }
  }
  if (mergedTotal == 0) return 0;

  // Compaction: kept vertices move down over the merged ones.
  int32_t mergedSoFar = 0;
  for (int32_t i = 0; i < n; ++i) {
    entries[i].mergedBefore = mergedSoFar;
    if (entries[i].merged) {
      ++mergedSoFar;
      continue;
    }
    if (mergedSoFar != 0) {
      int16_t* dst = mesh.vertices + (i - mergedSoFar) * stride;
      const int16_t* src = mesh.vertices + i * stride;
      for (int32_t k = 0; k < stride; ++k) dst[k] = src[k];
    }
  }
  mesh.vertexCount = n - mergedSoFar;

  // Renumbering: each corner names its representative's new slot.
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    int16_t* face = mesh.faces + f * mesh.faceStride;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = uint16_t(face[k]);
      if (v >= uint32_t(n)) continue;  // names no vertex; left as it is
      const int32_t r = entries[v].representative;
      face[k] = int16_t(r - entries[r].mergedBefore);
    }
  }
  return mergedTotal;
}

}  // namespace

int MeshWeld(Mesh& mesh, int32_t positionTolerance, int32_t shadeTolerance, int32_t texTolerance) {
  const int32_t original = mesh.vertexCount;
  if (original <= 1) return 1;
  WeldEntry* entries = static_cast<WeldEntry*>(Malloc(original * int32_t(sizeof(WeldEntry))));
  if (entries == nullptr) {
    mesh.error = kMeshNoMemory;
    return 0;
  }
  for (;;) {
    const int32_t merged = WeldPass(mesh, entries, positionTolerance, shadeTolerance, texTolerance);
    if (positionTolerance == 0 || merged == 0) break;
  }
  Free(entries);
  if (mesh.vertexCount != original) {
    void* smaller = Realloc(mesh.vertices, mesh.vertexCount * mesh.vertexStride * 2);
    if (smaller == nullptr) {
      mesh.error = kMeshNoMemory;
      return 0;
    }
    mesh.vertices = static_cast<int16_t*>(smaller);
  }
  return 1;
}

int CompareKeys(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int MeshBuildTriangleLists(Mesh& mesh, const uint16_t* faceTextures, int32_t textureBase) {
  const int32_t count = mesh.faceCount;
  const int32_t stride = mesh.faceStride;
  int32_t* keys = nullptr;
  int16_t* copy = nullptr;
  uint16_t* textureOf = nullptr;
  if (count > 0) {
    keys = static_cast<int32_t*>(Malloc(count * 4));
    copy = static_cast<int16_t*>(Malloc(count * stride * 2));
    textureOf = static_cast<uint16_t*>(Malloc(count * 2));
    if (keys == nullptr || copy == nullptr || textureOf == nullptr) {
      Free(keys);
      Free(copy);
      Free(textureOf);
      mesh.error = kMeshNoMemory;
      return 0;
    }
  }

  // Keys: face index in the low half, texture index in the high half, so an
  // ascending sort groups faces by texture and keeps their order within one.
  for (int32_t i = 0; i < count; ++i)
    keys[i] = faceTextures != nullptr ? int32_t(uint32_t(i & 0xFFFF) | uint32_t(faceTextures[i]) << 16)
                                      : i;
  if (faceTextures != nullptr && count > 1) SortElements(keys, count, 4, CompareKeys);
  if (count > 0) MemCopy(copy, mesh.faces, count * stride * 2);

  int32_t kept = 0;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t key = uint32_t(keys[k]);
    const int32_t index = faceTextures != nullptr ? int32_t(key & 0xFFFF) : int32_t(key);
    const int16_t* src = copy + index * stride;
    const Vec3 n = RawFaceNormal(mesh, src);
    if (n.x == 0 && n.y == 0 && n.z == 0) continue;
    int16_t* dst = mesh.faces + kept * stride;
    for (int32_t h = 0; h < stride; ++h) dst[h] = src[h];
    if (mesh.faceTexOffset != 0) RebaseTexCoords(dst + mesh.faceTexOffset);
    textureOf[kept] = faceTextures != nullptr ? uint16_t(key >> 16) : 0;
    ++kept;
  }
  Free(keys);
  Free(copy);

  if (kept != count) {
    void* smaller = Realloc(mesh.faces, kept * stride * 2);
    if (smaller == nullptr && kept > 0) {
      Free(textureOf);
      mesh.faceCount = kept;
      mesh.error = kMeshNoMemory;
      return 0;
    }
    mesh.faces = static_cast<int16_t*>(smaller);
  }
  mesh.faceCount = kept;

  // Runs of equal texture index; a run longer than a 16-bit count is split.
  int32_t runs = 0;
  for (int32_t i = 0; i < kept; ++i) {
    if (i == 0 || textureOf[i] != textureOf[i - 1]) ++runs;
  }
  int32_t longRuns = 0;
  for (int32_t i = 0, start = 0; i < kept; ++i) {
    if (i + 1 == kept || textureOf[i + 1] != textureOf[i]) {
      longRuns += (i - start) / 0xFFFF;
      start = i + 1;
    }
  }
  runs += longRuns;

  if (mesh.lists != nullptr && mesh.lists != &mesh.singleList && mesh.listCount > 1)
    Free(mesh.lists);
  mesh.lists = &mesh.singleList;
  mesh.listCount = 0;
  mesh.singleList = TriangleList{0, uint16_t(textureBase)};

  TriangleList* lists = &mesh.singleList;
  if (runs > 1) {
    lists = static_cast<TriangleList*>(Malloc(runs * int32_t(sizeof(TriangleList))));
    if (lists == nullptr) {
      Free(textureOf);
      mesh.error = kMeshNoMemory;
      return 0;
    }
  }
  int32_t r = 0;
  for (int32_t i = 0, start = 0; i < kept; ++i) {
    if (i + 1 == kept || textureOf[i + 1] != textureOf[i] || i + 1 - start == 0xFFFF) {
      lists[r].faceCount = uint16_t(i + 1 - start);
      lists[r].textureIndex = uint16_t(textureBase + textureOf[i]);
      ++r;
      start = i + 1;
    }
  }
  Free(textureOf);
  mesh.lists = lists;
  mesh.listCount = runs;
  return 1;
}

}  // namespace tessalo
