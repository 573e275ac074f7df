// Whether a mesh file fits the handheld: LoadMesh run by the engine itself
// on a heap of the armlet's size, after a render context took its block,
// with the render buffers sized for the mesh. Textures the mesh names stand
// in as 16x16 pictures unless their TGA files are given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/engineview/engine_view.h"

struct FitReport {
  bool fits = false;
  int32_t heapBeside = 0;   // heap the mesh reached beyond the render context
  int32_t heapTotal = 0;    // of the 618,496 bytes, context included
  int32_t loadedVertices = 0, loadedFaces = 0, lists = 0;
  std::string message;      // why it does not fit
  int standIns = 0;         // textures counted as 16x16 stand-ins
};

// Reads DIR/<file name> for every texture name whose file is there.
bool FindTextures(const std::vector<std::string>& names, const std::string& dir,
                  std::vector<ArchiveEntry>& out, std::string& error);

// The bytes the heap leaves beside a render context: 618,496 less the
// first block's header, the context's 356,352 bytes and their end marker.
constexpr int32_t kHeapBesideContext = kHeapBytes - 16 - (kRenderContextBytes + 8);

// Loads the file as "Mesh/<name>.msh" in its own formats, without and with
// the weld, and reports the larger heap. textures: TGA files by archive name.
FitReport CheckFit(const std::vector<uint8_t>& meshFile, const std::vector<ArchiveEntry>& textures);
