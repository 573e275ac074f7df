// Host-side set-up shared by the bench-only programs: the armlet started in a
// sandbox over the archive file, with a frame buffer below 4 GiB, and the
// side-by-side picture the benchmark saves.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/render_context.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

namespace bench {

// The armlet's surroundings as the host gives them: its heap, the archive
// and a frame buffer at a 32-bit address.
struct ArmletHost {
  ArmletSandbox sandbox;
  uint16_t* frame = nullptr;

  // Loads the archive and starts the runtime; false with a message on failure.
  bool Start(const std::string& pakPath) {
    std::ifstream in(pakPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", pakPath.c_str());
      return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    frame = sandbox.FrameBuffer();
    if (frame == nullptr) {
      std::fprintf(stderr, "no memory below 4 GiB\n");
      return false;
    }
    if (!sandbox.Start(bytes)) {
      std::fprintf(stderr, "runtime start failed\n");
      return false;
    }
    return true;
  }
};

// Two pictures of the same height side by side, a grey gap between them.
inline std::vector<uint8_t> Beside(const std::vector<uint8_t>& left, int lw,
                                   const std::vector<uint8_t>& right, int rw, int height,
                                   int& width) {
  const int gap = 8;
  width = lw + gap + rw;
  std::vector<uint8_t> out(size_t(width) * height * 3, 96);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&out[(size_t(y) * width) * 3], &left[size_t(y) * lw * 3], size_t(lw) * 3);
    std::memcpy(&out[(size_t(y) * width + lw + gap) * 3], &right[size_t(y) * rw * 3],
                size_t(rw) * 3);
  }
  return out;
}

}  // namespace bench
