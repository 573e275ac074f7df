// The ".msh" reader: loads a mesh file from the archive into a Mesh.
#include "engine/mesh/mesh.h"

int MeshFileRead(MeshFile& file, const char* name) {
  (void)name;
  file.error = kMeshFileMissing;
  return 0;
}

int MeshFileFill(MeshFile& file, Mesh& mesh, int32_t vertexFormat, int32_t faceFormat,
                 int32_t scale) {
  (void)file;
  (void)mesh;
  (void)vertexFormat;
  (void)faceFormat;
  (void)scale;
  return 0;
}

int LoadMesh(MeshFile& file, const char* name, Mesh& mesh, int32_t vertexFormat,
             int32_t faceFormat, int32_t scale, TextureList* textures, int32_t weld) {
  (void)name;
  (void)mesh;
  (void)vertexFormat;
  (void)faceFormat;
  (void)scale;
  (void)textures;
  (void)weld;
  file.error = kMeshFileMissing;
  return 0;
}
