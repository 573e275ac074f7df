// Runs the engine itself (the armlet library) on the host for the content
// tools: builds an in-memory archive, starts the armlet's heap and archive
// on it, loads a mesh file with LoadMesh beside a render context, measures
// the heap it takes, and draws it with DrawTriangleList into 240x320 frames.
// The armlet has one heap and one archive, so one of these runs at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/pak/pak_writer.h"

struct ArchiveEntry {
  std::string path;  // full name inside the archive, e.g. "Tga24/Duck.tga"
  std::vector<uint8_t> bytes;
};

// Packs entries (folders taken from their paths) into an archive image.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveEntry>& entries, PakMode mode,
                                  std::string& error);

// Reads files out of an archive through the engine's own reader.
bool ExtractFromArchive(const std::vector<uint8_t>& archive, const std::vector<std::string>& names,
                        std::vector<ArchiveEntry>& out, std::string& error);

// The header counts and the texture names of a mesh file, read on the host.
struct MeshFileSummary {
  int vertexFormat = 0, faceFormat = 0;
  int vertexCount = 0, faceCount = 0, texCoordCount = 0, faceTextureCount = 0;
  int shadeCount = 0;
  std::vector<std::string> textureNames;
};
bool SummariseMeshFile(const std::vector<uint8_t>& bytes, MeshFileSummary& out, std::string& error);

struct LoadSettings {
  int vertexFormat = -1;  // negative: the file's defaults
  int faceFormat = -1;
  int scale = 256;        // 8.8 fixed point
  int weld = 0;
};

// The heap the armlet gives its demos and what one render context takes.
constexpr int32_t kHeapBytes = 618496;
constexpr int32_t kRenderContextBytes = 356352;

struct LoadMeasure {
  bool loaded = false;
  int32_t meshError = 0;      // MeshFile error code when not loaded
  int32_t fileStatus = 0;     // archive status after the load
  int32_t vertexCount = 0, faceCount = 0, listCount = 0, textureCount = 0;
  int32_t heapBeside = 0;     // peak heap payload beyond the render context's block
  int32_t heapTotal = 0;      // peak heap payload, the context included
  std::string message;        // what failed, in words
};

// Loads meshName from archive with LoadMesh after a render context was made,
// then sizes the render buffers for its vertices, and reports the heap used.
LoadMeasure MeasureLoad(const std::vector<uint8_t>& archive, const std::string& meshName,
                        const LoadSettings& settings);

struct ViewSettings {
  LoadSettings load;
  int pitch = 500;          // camera elevation in Angle units (8192 per turn)
  int yawStart = 600;
  bool relight = false;     // replace the file's shades by a fixed light
  int background = 2;       // colour index the frames are cleared to
};

struct Frame {
  std::vector<uint8_t> rgb;    // 240 x 320 x 3, through the shade table
  std::vector<uint8_t> drawn;  // 240 x 320: 1 where the mesh was drawn
};
constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 320;

// Draws the mesh from views equally spaced turns around its vertical axis.
bool RenderTurntable(const std::vector<uint8_t>& archive, const std::string& meshName,
                     const ViewSettings& settings, int views, std::vector<Frame>& frames,
                     std::string& error);

// Lays frames out in a grid of columns (RGB, row 0 at the top).
std::vector<uint8_t> ContactSheet(const std::vector<Frame>& frames, int columns, int& width,
                                  int& height);

// The engine's view of a TGA: LoadTga's colour indices through the shade
// table at full light (RGB), or false with the reason.
bool EngineTgaView(const std::vector<uint8_t>& tga, int& width, int& height,
                   std::vector<uint8_t>& indices, std::vector<uint8_t>& rgb, std::string& error);
