// The window's frame pace: at most one frame per interval, on a grid of
// absolute deadlines so that the average rate is exact however long each
// frame took. A frame that comes late starts the grid again rather than
// rushing to catch up. Pacing only delays; it never changes a frame.
#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // intervalUs 0: no pacing (Wait returns at once).
  void SetInterval(uint32_t intervalUs) {
    interval_ = std::chrono::microseconds(intervalUs);
    started_ = false;
  }
  uint32_t intervalUs() const { return static_cast<uint32_t>(interval_.count()); }

  // After a frame has been shown: how long to sleep before the next one may
  // start, from `now`, and the grid advanced by one interval.
  Clock::duration Delay(Clock::time_point now);
  // Sleeps for Delay(now).
  void Wait();

 private:
  std::chrono::microseconds interval_{0};
  Clock::time_point deadline_{};
  bool started_ = false;
};

// The interval of `fps` frames a second, in microseconds (0 for 0).
uint32_t IntervalOfRate(uint32_t fps);

}  // namespace platform
