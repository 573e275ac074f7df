#include <gtest/gtest.h>

#include <vector>

#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

using namespace tessalo;

namespace {

class RuntimeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_env;
    g_env = &env;
  }
  void TearDown() override {
    g_env = saved;
    SystemHeap() = Heap{};  // the test's memory is gone
  }
  ArmletEnv env{};
  ArmletEnv* saved = nullptr;
};

TEST_F(RuntimeStartTest, SetsUpTheSystemHeapAndTheSeed) {
  std::vector<uint32_t> work(kArmletHeapSize / 4 + 2);
  SetRandomSeed(99);
  ASSERT_EQ(RuntimeStart(work.data(), kArmletHeapSize), 1);
  EXPECT_EQ(env.statusArmlet, 0);
  const Heap& stats = HeapStatistics();
  EXPECT_EQ(stats.base, reinterpret_cast<uint8_t*>(work.data()));
  EXPECT_EQ(stats.size, kArmletHeapSize);
  EXPECT_EQ(stats.blockCount, 2);
  EXPECT_EQ(int32_t(work[1]), -618480);  // the first free payload
  EXPECT_EQ(Random(), 14155);

  // Running out of heap ends the run through the malloc status; misuse is
  // only counted.
  Free(work.data());
  EXPECT_EQ(stats.badFrees, 1);
  EXPECT_EQ(env.statusMalloc, 0);
  void* p = Malloc(1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, work.data() + 2);
  EXPECT_EQ(Realloc(p, kArmletHeapSize), nullptr);
  EXPECT_EQ(env.statusMalloc, 3);
  EXPECT_EQ(stats.failedAllocs, 1);
  EXPECT_EQ(stats.bytesInUse, 1000);

  // The entry point's reset brings back the first block and leaves the random generator alone.
  SetRandomSeed(1280);
  Random();
  ASSERT_EQ(HeapReset(), 1);
  EXPECT_EQ(stats.bytesInUse, 0);
  EXPECT_EQ(stats.failedAllocs, 0);
  EXPECT_EQ(Malloc(8), work.data() + 2);
  EXPECT_EQ(Random(), 155780);
  HeapReset();
}

TEST_F(RuntimeStartTest, FailsWithStatus14WhenTheHeapCannotBeSetUp) {
  std::vector<uint32_t> work(512);
  EXPECT_EQ(RuntimeStart(reinterpret_cast<uint8_t*>(work.data()) + 2, 1024), 0);
  EXPECT_EQ(env.statusArmlet, kStatusStdlibFailed);
  env.statusArmlet = 0;
  EXPECT_EQ(RuntimeStart(work.data(), 1000), 0);
  EXPECT_EQ(env.statusArmlet, kStatusStdlibFailed);
}

}  // namespace
