// The window's frame pace (frame_pacer.h). Platform layer: the standard
// library's clocks only.
#include "platform/machine/frame_pacer.h"

#include <thread>

namespace platform {

FramePacer::Clock::duration FramePacer::Delay(Clock::time_point now) {
  if (interval_.count() == 0) return Clock::duration::zero();
  if (!started_ || now >= deadline_ + interval_) {
    // The first frame, or one more than an interval late: a new grid from now.
    started_ = true;
    deadline_ = now + interval_;
    return Clock::duration::zero();
  }
  const Clock::time_point due = deadline_;
  deadline_ += interval_;
  return due > now ? due - now : Clock::duration::zero();
}

void FramePacer::Wait() {
  const Clock::duration delay = Delay(Clock::now());
  if (delay > Clock::duration::zero()) std::this_thread::sleep_for(delay);
}

uint32_t IntervalOfRate(uint32_t fps) { return fps == 0 ? 0 : (1000000 + fps / 2) / fps; }

}  // namespace platform
