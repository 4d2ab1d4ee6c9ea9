// A PC clock that moves only when a test sets it: the machine's bus and chip times then follow
// the accesses alone.
//   testing_support::StillClock clock;  machine.set_clock(&clock);  clock.now = 5'000'000;
#pragma once

#include "pc/clock.h"

namespace testing_support {

class StillClock final : public pc::Clock {
 public:
  pc::Nanoseconds Now() override { return now; }
  void SleepUntil(pc::Nanoseconds) override {}
  pc::Nanoseconds now = 0;
};

}  // namespace testing_support
