// The PC's one clock. Time is counted in nanoseconds since power-on.
//   Clock& c = ...;  int64_t t = c.Now();  c.SleepUntil(t + 1000);
// The host implements it: a virtual clock that jumps (headless) or the wall clock (window).
// Devices compute their events from it and never read a wall clock themselves.
#pragma once

#include <cstdint>

namespace pc {

using Nanoseconds = int64_t;

constexpr Nanoseconds kSecond = 1'000'000'000;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanoseconds Now() = 0;
  // Blocks the main line until PC time t (returns at once when t is not in the future).
  virtual void SleepUntil(Nanoseconds t) = 0;
};

// floor(a * b / c) without overflow for the magnitudes the machine uses.
constexpr int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>(static_cast<__int128>(a) * b / c);
}

}  // namespace pc
