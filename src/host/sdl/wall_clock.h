// The PC's clock in the window, paced by the host's monotonic clock.
//   host::WallClock clock;  machine.set_clock(&clock);
//   clock.DriveInterrupts(&machine);   // only when no sound device pulls the machine's audio
//   clock.Restart();                   // PC time 0 is now
// PC time moves when the main line sleeps: SleepUntil(t) blocks (never spins) until the wall
// clock reaches t and then PC time is exactly t; the work between two sleeps takes no PC time.
// The vertical retrace pulse lasts 2 lines (64 us), less than a sleeping thread takes to be
// woken: were PC time the wall time, the main line would often wake to find the pulse already
// over and wait a whole frame for the next. On the real machine the CPU spins on 3DAh and sees
// the edge the moment it comes; standing still from the wake to the next sleep gives the same.
// PC time never runs ahead of the wall. A main line that falls behind (a frame that took too
// long) catches up without sleeping; one that falls far behind (the process was stopped) jumps
// to the wall time, and the retraces it missed are not shown.
// Without a sound device nothing else moves the machine's audio cursor, so each sleep brings it
// up to PC time: the timer interrupts of the interval fire, in order, before the main line goes
// on, as with the headless host's virtual clock.
#pragma once

#include <atomic>
#include <chrono>

#include "pc/machine.h"

namespace host {

class WallClock : public pc::Clock {
 public:
  // How far the main line may fall behind the wall and still catch up.
  static constexpr pc::Nanoseconds kMostBehind = 250'000'000;

  WallClock() { Restart(); }

  // PC time 0 is now. Call before any other thread uses the clock.
  void Restart();
  void DriveInterrupts(pc::Machine* machine) { machine_ = machine; }

  pc::Nanoseconds Now() override { return now_.load(std::memory_order_relaxed); }
  void SleepUntil(pc::Nanoseconds t) override;

  // Host time since Restart (for measurements); any thread.
  pc::Nanoseconds WallNow() const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::atomic<pc::Nanoseconds> now_{0};
  pc::Machine* machine_ = nullptr;
};

}  // namespace host
