// The window's frame pace, on a clock of our own: a grid of deadlines that
// keeps the average rate, and a fresh start after a late frame.
#include <gtest/gtest.h>

#include "platform/machine/frame_pacer.h"

using namespace platform;
using std::chrono::microseconds;

TEST(FramePacer, KeepsTheGridAndStartsAgainAfterALateFrame) {
  EXPECT_EQ(IntervalOfRate(60), 16667u);
  EXPECT_EQ(IntervalOfRate(1000), 1000u);
  EXPECT_EQ(IntervalOfRate(0), 0u);
  FramePacer pacer;
  pacer.SetInterval(10000);
  const FramePacer::Clock::time_point t0{};
  EXPECT_EQ(pacer.Delay(t0), microseconds(0)) << "the first frame starts the grid";
  // Frames that take 3 ms wait for the rest of their 10 ms.
  EXPECT_EQ(pacer.Delay(t0 + microseconds(3000)), microseconds(7000));
  // A frame that took 12 ms waits for nothing, and the next makes up for it.
  EXPECT_EQ(pacer.Delay(t0 + microseconds(22000)), microseconds(0));
  EXPECT_EQ(pacer.Delay(t0 + microseconds(25000)), microseconds(5000));
  // More than an interval late: no rush to catch up, a new grid from now.
  EXPECT_EQ(pacer.Delay(t0 + microseconds(80000)), microseconds(0));
  EXPECT_EQ(pacer.Delay(t0 + microseconds(81000)), microseconds(9000));
  pacer.SetInterval(0);
  EXPECT_EQ(pacer.Delay(t0 + microseconds(81001)), microseconds(0)) << "uncapped";
}
