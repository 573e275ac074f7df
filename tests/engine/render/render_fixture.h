// Shared set-up of the render tests: the system heap over a test block, an
// ArmletEnv with a frame buffer below 4 GiB (the block holds 32-bit
// addresses), and a created render context.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/render_context.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"

#ifndef MAP_32BIT
#define MAP_32BIT 0  // only x86-64 has it; with 32-bit pointers every mapping is low
#endif

// Memory the ArmletEnv can address: mapped below 4 GiB.
class LowMemory {
 public:
  explicit LowMemory(size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                   -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~LowMemory() {
    if (data_) munmap(data_, bytes_);
  }
  LowMemory(const LowMemory&) = delete;
  LowMemory& operator=(const LowMemory&) = delete;
  uint8_t* data() const { return data_; }
  size_t size() const { return bytes_; }

 private:
  size_t bytes_;
  uint8_t* data_;
};

// The system heap over its own block, and g_env pointing at a fresh block.
class HeapAndEnv : public ::testing::Test {
 protected:
  static constexpr int32_t kHeapBytes = 1 << 20;

  void SetUp() override {
    heapMemory_.assign(kHeapBytes / 4, 0);
    ASSERT_TRUE(HeapInit(SystemHeap(), heapMemory_.data(), kHeapBytes, nullptr));
    std::memset(&env_, 0, sizeof env_);
    savedEnv_ = g_env;
    g_env = &env_;
  }
  void TearDown() override {
    g_env = savedEnv_;
    ReciprocalTable = nullptr;
  }

  ArmletEnv env_;
  ArmletEnv* savedEnv_ = nullptr;
  std::vector<uint32_t> heapMemory_;
};

// A context created with the demos' values (near -64, far -4095, 60 degrees).
class ContextTest : public HeapAndEnv {
 protected:
  void SetUp() override {
    HeapAndEnv::SetUp();
    ASSERT_EQ(RenderContextCreate(ctx_, -64, -4095, 60), 1);
  }
  void TearDown() override {
    RenderContextFree(ctx_);
    HeapAndEnv::TearDown();
  }
  PackedPixel& At(int32_t x, int32_t y) { return ctx_.backBuffer[y * kScreenWidth + x]; }

  RenderContext ctx_;
};
