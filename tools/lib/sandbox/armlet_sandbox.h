// The armlet run inside a host program (the content tools, the archive tool,
// the benchmarks and their tests): its heap on a block of host memory below
// 4 GiB, an ArmletEnv of its own for g_env, the archive it reads, brought up
// by RuntimeStart and ResourcesStart as on the device, and on request a frame
// buffer whose address the ArmletEnv holds. The armlet has one heap, one
// archive and one g_env, so one sandbox is live at a time; when it ends it
// gives back the g_env, system heap and archive it found, and takes back any
// work block lent to Sortz.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/render_context.h"
#include "platform/machine/low_memory.h"
#include "resources/pak_archive.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"

class ArmletSandbox {
 public:
  ArmletSandbox() = default;
  ~ArmletSandbox();
  ArmletSandbox(const ArmletSandbox&) = delete;
  ArmletSandbox& operator=(const ArmletSandbox&) = delete;

  // Starts the armlet afresh: a cleared ArmletEnv, a heap block of heapBytes
  // (a multiple of 8; zeroed unless clearHeap is false and the block of the
  // last start is kept) and a copy of archive (no archive when it is empty).
  // Returns 1, or 0 with statusArmlet set when the heap cannot be set up.
  // Starting again starts over; what was borrowed is given back only once.
  int Start(const std::vector<uint8_t>& archive, int32_t heapBytes = tessalo::kArmletHeapSize,
            bool clearHeap = true);

  // Replaces the archive with a copy of size bytes at data, sized exactly so
  // that a read past its end is a fault the address sanitizer sees. The heap
  // and a lent work block stay.
  void UseArchive(const uint8_t* data, size_t size);

  // Lends Sortz a zeroed work block of the sandbox's own, as a render
  // context lends its back buffer. Returns what SortzSetWorkBlock returns.
  int LendWorkBlock(uint32_t bytes);

  // A frame buffer of the sandbox's own below 4 GiB (kScreenPixels 16-bit
  // pixels, as the host gives one), its address in the ArmletEnv from now
  // on; made on the first call and kept. Null when no memory below 4 GiB can
  // be had.
  uint16_t* FrameBuffer();

  tessalo::ArmletEnv& Env() { return env_; }
  const tessalo::ArmletEnv& Env() const { return env_; }

 private:
  tessalo::ArmletEnv env_{};
  platform::LowBlock heap_;
  platform::LowBlock frame_;
  std::vector<uint8_t> lent_;  // exactly the lent size, for the address sanitizer
  std::vector<uint8_t> archive_;
  bool borrowed_ = false;
  tessalo::ArmletEnv* savedEnv_ = nullptr;
  tessalo::Heap savedHeap_{};
  tessalo::Pak savedPak_{};
};

// An RGB565 colour as 8-bit red, green and blue; the top bits are repeated
// into the low ones so that full intensity stays 255.
void Rgb565ToRgb(uint16_t colour, uint8_t* rgb);

// The back buffer as the screen shows it: every pixel's colour and shade
// through the context's shade table, kScreenWidth x kScreenHeight RGB
// pixels, row 0 at the top.
std::vector<uint8_t> BackBufferRgb(const tessalo::RenderContext& ctx);

// The shade (90 facing away to 255 facing it) that a Q14 normal gets from
// the fixed light from the upper left front the tools draw meshes with.
int32_t ShadeFromNormal(const int16_t* normal);

// An uncompressed 24-bit TGA of one colour (stored as blue, green, red), the
// picture files LoadTga and the texture loaders read.
std::vector<uint8_t> SolidTga(int width, int height, uint8_t r, uint8_t g, uint8_t b);
