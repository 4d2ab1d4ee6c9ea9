#include "pc/pit.h"

namespace pc {

Nanoseconds Pit::TimeOfTick(int64_t tick) {
  return MulDiv(tick, kSecond, kInputHz) + (tick * kSecond % kInputHz != 0 ? 1 : 0);
}

int64_t Pit::TicksBy(Nanoseconds t) { return MulDiv(t, kInputHz, kSecond); }

void Pit::write_p43(uint8_t control, Nanoseconds) {
  std::lock_guard lock(mutex_);
  if ((control >> 6) != 0) return;        // channels 1 and 2 are not wired to anything we model
  if (((control >> 4) & 3) == 0) return;  // counter latch command: nothing to read back here
  uint8_t mode = static_cast<uint8_t>((control >> 1) & 7);
  if (mode > 5) mode = static_cast<uint8_t>(mode - 4);  // 6 and 7 alias 2 and 3
  mode_ = mode;
  running_ = false;
  expect_high_byte_ = false;
}

void Pit::write_p40(uint8_t value, Nanoseconds now) {
  std::lock_guard lock(mutex_);
  if (!expect_high_byte_) {
    low_byte_ = value;
    expect_high_byte_ = true;
    return;
  }
  expect_high_byte_ = false;
  const uint32_t count = static_cast<uint32_t>(low_byte_ | (value << 8));
  divisor_ = count == 0 ? 65536 : count;
  // The count is loaded on the next input clock edge.
  start_tick_ = TicksBy(now) + 1;
  running_ = true;
}

uint32_t Pit::divisor() const {
  std::lock_guard lock(mutex_);
  return divisor_;
}

uint8_t Pit::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

Nanoseconds Pit::NextCountOutAfter(Nanoseconds t) const {
  std::lock_guard lock(mutex_);
  if (!running_) return -1;
  const int64_t tick = TicksBy(t);
  int64_t periods = tick < start_tick_ ? 1 : (tick - start_tick_) / divisor_ + 1;
  Nanoseconds when = TimeOfTick(start_tick_ + periods * divisor_);
  while (when <= t) when = TimeOfTick(start_tick_ + ++periods * divisor_);
  return when;
}

}  // namespace pc
