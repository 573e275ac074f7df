#include <gtest/gtest.h>

#include "runtime/armlet_env.h"

using namespace tessalo;

TEST(ArmletEnv, StatusWordIsLittleEndian) {
  ArmletEnv env{};
  env.statusArmlet = 13;
  EXPECT_EQ(StatusWord(env), 13u);
  env.statusFiles = 3;
  EXPECT_EQ(StatusWord(env), 13u | 3u << 16);
}
