// The engine run on the host for the content tools (engine_view.h). Host
// tool: the armlet through tools/lib/sandbox and its public headers.
#include "tools/lib/engineview/engine_view.h"

#include <algorithm>
#include <cstring>

#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "resources/pak.h"
#include "resources/tga.h"
#include "runtime/heap.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

using namespace tessalo;

namespace {

static_assert(kHeapBytes == kArmletHeapSize);

const char* MeshErrorText(int32_t e) {
  switch (e) {
    case kMeshFileMissing: return "the file is missing or shorter than its header, or the "
                                  "heap cannot hold it while it is read";
    case kMeshFileBadTextures: return "texture names and face texture indices disagree";
    case kMeshFileNoMemory: return "out of heap for the mesh arrays";
    case kMeshFileBadCounts: return "the counts do not match the requested formats";
    case kMeshFileWeldFailed: return "the weld ran out of heap";
    case kMeshFileListsFailed: return "building the triangle lists ran out of heap";
    case kMeshFileNoTextureList: return "texture coordinates but no texture list";
    case kMeshFileTextureFailed: return "a texture failed to load (missing, not a 24-bit TGA, "
                                        "unusable size, or out of heap)";
    default: return "unknown failure";
  }
}

// Shades every vertex (or face) from its normal with a light from the upper
// left front, as the demos light their meshes.
void Relight(Mesh& mesh) {
  if (mesh.faceShadeOffset) {
    std::vector<int16_t> normals(size_t(mesh.faceCount) * 3);
    if (!MeshFaceNormals(mesh, normals.data(), 3)) return;
    for (int32_t i = 0; i < mesh.faceCount; ++i)
      MeshSetShade(mesh, i, ShadeFromNormal(&normals[i * 3]));
  } else if (mesh.vertexShadeOffset) {
    std::vector<int16_t> normals(size_t(mesh.vertexCount) * 3);
    if (!MeshVertexNormals(mesh, normals.data(), 3)) return;
    for (int32_t i = 0; i < mesh.vertexCount; ++i)
      MeshSetShade(mesh, i, ShadeFromNormal(&normals[i * 3]));
  }
}

struct Loaded {
  RenderContext ctx{};
  TextureList list{};
  MeshFile file{};
  Mesh mesh{};
};

// Context first, then the mesh, then the render buffers: the order a demo
// uses, so the heap reached is the one the device would see.
bool LoadInto(Loaded& l, const std::string& meshName, const LoadSettings& s, int textureSlots,
              std::string& error) {
  if (!RenderContextCreate(l.ctx, -64, -4095, 60)) {
    error = "no render context (heap of " + std::to_string(kHeapBytes) + " bytes)";
    return false;
  }
  if (!TextureListInit(l.list, std::max(1, textureSlots))) {
    error = "no texture list";
    return false;
  }
  if (!LoadMesh(l.file, meshName.c_str(), l.mesh, s.vertexFormat, s.faceFormat, s.scale, &l.list,
                s.weld)) {
    error = "LoadMesh failed with error " + std::to_string(l.file.error) + ": " +
            MeshErrorText(l.file.error);
    return false;
  }
  if (!SetRenderBuffers(l.ctx, l.mesh.vertexCount, 0)) {
    error = "no heap left for the vertex store of " + std::to_string(l.mesh.vertexCount) +
            " vertices";
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveEntry>& entries, PakMode mode,
                                  std::string& error) {
  std::vector<PakInput> inputs;
  for (const ArchiveEntry& e : entries) inputs.push_back(PakInputFromPath(e.path, e.bytes));
  PakBuildResult built = PakBuild(inputs, mode);
  error = built.error;
  return std::move(built.archive);
}

bool ExtractFromArchive(const std::vector<uint8_t>& archive, const std::vector<std::string>& names,
                        std::vector<ArchiveEntry>& out, std::string& error) {
  ArmletSandbox sandbox;
  if (!sandbox.Start(archive)) {
    error = "the archive could not be set up";
    return false;
  }
  // Compressed files are decoded through the context's back buffer.
  RenderContext ctx{};
  if (!RenderContextCreate(ctx, -64, -4095, 60)) {
    error = "no render context";
    return false;
  }
  for (const std::string& name : names) {
    sandbox.Env().statusFiles = 0;
    PakFile* f = PakOpen(name.c_str(), "rb");
    if (f == nullptr) {
      error = name + ": not in the archive (status " +
              std::to_string(sandbox.Env().statusFiles) + ")";
      RenderContextFree(ctx);
      return false;
    }
    ArchiveEntry e{name, std::vector<uint8_t>(f->size)};
    const int32_t got = f->size ? PakRead(e.bytes.data(), 1, int32_t(f->size), f) : 0;
    PakClose(f);
    if (uint32_t(got) != e.bytes.size()) {
      error = name + ": could not be read from the archive";
      RenderContextFree(ctx);
      return false;
    }
    out.push_back(std::move(e));
  }
  RenderContextFree(ctx);
  return true;
}

bool SummariseMeshFile(const std::vector<uint8_t>& b, MeshFileSummary& s, std::string& error) {
  if (b.size() < 65) {
    error = "a mesh file has a 64-byte header and a payload; this one has " +
            std::to_string(b.size()) + " bytes";
    return false;
  }
  auto u16 = [&](size_t at) { return int(b[at] | b[at + 1] << 8); };
  s.vertexFormat = int16_t(u16(48));
  s.faceFormat = int16_t(u16(50));
  s.vertexCount = u16(52);
  s.faceCount = u16(54);
  s.texCoordCount = u16(56);
  s.faceTextureCount = u16(58);
  s.shadeCount = u16(60);
  const int nameCount = u16(62);
  const size_t names = 64 + size_t(s.vertexCount) * 6 + size_t(s.faceCount) * 6 +
                       size_t(s.texCoordCount) * 4 + size_t(s.faceTextureCount) * 2 +
                       size_t(s.shadeCount);
  if (names > b.size()) {
    error = "the counts in the header run past the end of the file";
    return false;
  }
  size_t at = names;
  for (int k = 0; k < nameCount; ++k) {
    const auto end = std::find(b.begin() + long(at), b.end(), uint8_t(0));
    if (end == b.end()) {
      error = "texture name " + std::to_string(k) + " is not terminated";
      return false;
    }
    s.textureNames.emplace_back(b.begin() + long(at), end);
    at = size_t(end - b.begin()) + 1;
  }
  return true;
}

LoadMeasure MeasureLoad(const std::vector<uint8_t>& archive, const std::string& meshName,
                        const LoadSettings& settings) {
  LoadMeasure m;
  ArmletSandbox sandbox;
  if (!sandbox.Start(archive)) {
    m.message = "the archive could not be set up";
    return m;
  }
  Loaded l;
  std::string error;
  m.loaded = LoadInto(l, meshName, settings, 16, error);
  m.meshError = l.file.error;
  m.fileStatus = sandbox.Env().statusFiles;
  m.message = error;
  m.vertexCount = l.mesh.vertexCount;
  m.faceCount = l.mesh.faceCount;
  m.listCount = l.mesh.listCount;
  m.textureCount = l.list.count;
  // Payload bytes at the busiest moment (block headers not counted).
  m.heapTotal = HeapStatistics().peakInUse;
  m.heapBeside = std::max(0, m.heapTotal - kRenderContextBytes);
  return m;
}

bool RenderTurntable(const std::vector<uint8_t>& archive, const std::string& meshName,
                     const ViewSettings& s, int views, std::vector<Frame>& frames,
                     std::string& error) {
  if (views < 1) {
    error = "at least one view";
    return false;
  }
  ArmletSandbox sandbox;
  if (!sandbox.Start(archive)) {
    error = "the archive could not be set up";
    return false;
  }
  Loaded l;
  if (!LoadInto(l, meshName, s.load, 16, error)) return false;
  if (s.relight) Relight(l.mesh);
  l.ctx.perspectiveTexturing = 1;

  Vec3 lo{32767, 32767, 32767}, hi{-32767, -32767, -32767};
  for (int32_t i = 0; i < l.mesh.vertexCount; ++i) {
    const Vec3 v = MeshGetVertex(l.mesh, i);
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  if (l.mesh.vertexCount == 0) lo = hi = {0, 0, 0};
  const int32_t cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2, cz = (lo.z + hi.z) / 2;
  const int32_t radius = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / 2;
  const int32_t distance = std::clamp(radius * 2 + 64, 128, 3800);

  frames.assign(size_t(views), Frame{});
  for (int view = 0; view < views; ++view) {
    Transform camera;
    TransformIdentity(camera);
    TransformMove(camera, 0, 0, -distance);
    TransformRotateX(camera, Angle(s.pitch));
    TransformRotateY(camera, Angle((s.yawStart + int64_t(view) * 8192 / views) & 8191));
    TransformMove(camera, -cx, -cy, -cz);
    l.ctx.camera = &camera;
    ClearBackBuffer(l.ctx, s.background);
    DrawTriangleList(l.ctx, l.mesh, &l.list);
    Frame& f = frames[size_t(view)];
    f.rgb = BackBufferRgb(l.ctx);
    f.drawn.resize(size_t(kFrameWidth) * kFrameHeight);
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i)
      f.drawn[size_t(i)] = (l.ctx.backBuffer[i] >> 16) != 0;
  }
  l.ctx.camera = nullptr;
  return true;
}

std::vector<uint8_t> ContactSheet(const std::vector<Frame>& frames, int columns, int& width,
                                  int& height) {
  columns = std::max(1, std::min(columns, int(frames.size())));
  const int rows = (int(frames.size()) + columns - 1) / columns;
  width = columns * kFrameWidth;
  height = rows * kFrameHeight;
  std::vector<uint8_t> rgb(size_t(width) * height * 3, 0);
  for (size_t k = 0; k < frames.size(); ++k) {
    const int ox = int(k) % columns * kFrameWidth, oy = int(k) / columns * kFrameHeight;
    for (int y = 0; y < kFrameHeight; ++y)
      std::memcpy(&rgb[(size_t(oy + y) * width + ox) * 3], &frames[k].rgb[size_t(y) * kFrameWidth * 3],
                  size_t(kFrameWidth) * 3);
  }
  return rgb;
}

bool EngineTgaView(const std::vector<uint8_t>& tga, int& width, int& height,
                   std::vector<uint8_t>& indices, std::vector<uint8_t>& rgb, std::string& error) {
  std::string e;
  const std::vector<uint8_t> archive = BuildArchive({{"Tga24/View.tga", tga}}, PakMode::kStore, e);
  ArmletSandbox sandbox;
  if (archive.empty() || !sandbox.Start(archive)) {
    error = "could not build an archive for the picture: " + e;
    return false;
  }
  RenderContext ctx{};
  if (!RenderContextCreate(ctx, -64, -4095, 60)) {
    error = "no render context";
    return false;
  }
  int32_t w = 0, h = 0;
  uint8_t* pixels = nullptr;
  if (!LoadTga("Tga24/View.tga", &w, &h, &pixels, nullptr)) {
    error = "LoadTga refuses the picture (not a 24-bit TGA, or larger than the heap left "
            "beside a render context)";
    RenderContextFree(ctx);
    return false;
  }
  width = w;
  height = h;
  // The file's rows come bottom first; the picture is returned top first.
  indices.resize(size_t(w) * h);
  rgb.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t index = pixels[size_t(h - 1 - y) * w + x];
      indices[size_t(y) * w + x] = index;
      Rgb565ToRgb(ctx.shadeTable[0x1F00 | index], &rgb[(size_t(y) * w + x) * 3]);
    }
  }
  Free(pixels);
  RenderContextFree(ctx);
  return true;
}
