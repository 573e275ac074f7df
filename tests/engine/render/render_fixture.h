// Shared set-up of the render tests: the armlet in a sandbox (the system
// heap over a test block, an ArmletEnv pointed at by g_env) and a created
// render context. A frame buffer the ArmletEnv can address comes from
// platform::LowBlock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/render/render_context.h"
#include "platform/machine/low_memory.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "tools/lib/sandbox/armlet_sandbox.h"

// The armlet started in a sandbox: the system heap over its own block, no
// archive, and g_env pointing at a fresh ArmletEnv; all given back at the end.
class HeapAndEnv : public ::testing::Test {
 protected:
  static constexpr int32_t kHeapBytes = 1 << 20;

  void SetUp() override { ASSERT_EQ(sandbox_.Start({}, kHeapBytes), 1); }
  void TearDown() override { tessalo::ReciprocalTable = nullptr; }

  ArmletSandbox sandbox_;
  tessalo::ArmletEnv& env_ = sandbox_.Env();
};

// A context created with the demos' values (near -64, far -4095, 60 degrees).
class ContextTest : public HeapAndEnv {
 protected:
  void SetUp() override {
    HeapAndEnv::SetUp();
    ASSERT_EQ(tessalo::RenderContextCreate(ctx_, -64, -4095, 60), 1);
  }
  void TearDown() override {
    tessalo::RenderContextFree(ctx_);
    HeapAndEnv::TearDown();
  }
  tessalo::PackedPixel& At(int32_t x, int32_t y) { return ctx_.backBuffer[y * tessalo::kScreenWidth + x]; }

  tessalo::RenderContext ctx_;
};
