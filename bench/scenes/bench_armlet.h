// Host-side set-up shared by the bench-only programs: the armlet's data block
// (heap, frame buffer, archive) below 4 GiB, the runtime started on it, and
// a PNG writer for the pictures the benchmark saves.
#pragma once
#include <png.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/render_context.h"
#include "resources/resources_start.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

namespace bench {

inline void* LowAlloc(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// The armlet's surroundings as the host gives them: one block for the heap,
// one frame buffer and the archive, all at 32-bit addresses.
struct ArmletHost {
  ArmletEnv env{};
  void* heap = nullptr;
  uint16_t* frame = nullptr;
  uint8_t* pak = nullptr;
  int32_t pakSize = 0;

  // Loads the archive and starts the runtime; false with a message on failure.
  bool Start(const std::string& pakPath) {
    std::ifstream in(pakPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", pakPath.c_str());
      return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    heap = LowAlloc(kArmletHeapSize);
    frame = static_cast<uint16_t*>(LowAlloc(kScreenPixels * 2));
    pak = static_cast<uint8_t*>(LowAlloc(bytes.size() + 8));
    if (heap == nullptr || frame == nullptr || pak == nullptr) {
      std::fprintf(stderr, "no memory below 4 GiB\n");
      return false;
    }
    std::memcpy(pak, bytes.data(), bytes.size());
    pakSize = int32_t(bytes.size());
    env.displayMode = 0;
    env.workMemory = EnvAddress(heap);
    env.frameBuffer = EnvAddress(frame);
    env.pakData = EnvAddress(pak);
    env.pakSize = pakSize;
    g_env = &env;
    if (!RuntimeStart(heap, kArmletHeapSize)) {
      std::fprintf(stderr, "runtime start failed\n");
      return false;
    }
    ResourcesStart(pak, pakSize);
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
