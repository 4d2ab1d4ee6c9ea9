#include "pc/pit.h"

namespace pc {

namespace {

uint32_t FromBcd(uint32_t count) {
  return (count >> 12 & 0xF) * 1000 + (count >> 8 & 0xF) * 100 + (count >> 4 & 0xF) * 10 +
         (count & 0xF);
}

}  // namespace

Nanoseconds Pit::TimeOfTick(int64_t tick) {
  // Rounded up, so that an edge has always happened by the time it names.
  const __int128 scaled = static_cast<__int128>(tick) * kSecond;
  return static_cast<Nanoseconds>(scaled / kInputHz + (scaled % kInputHz != 0 ? 1 : 0));
}

int64_t Pit::TicksBy(Nanoseconds t) { return MulDiv(t, kInputHz, kSecond); }

void Pit::write_p43(uint8_t control, Nanoseconds) {
  std::lock_guard lock(mutex_);
  if ((control >> 6) != 0) return;        // channels 1 and 2, and the read-back command
  if (((control >> 4) & 3) == 0) return;  // counter latch command: nothing to read back here
  uint8_t mode = static_cast<uint8_t>((control >> 1) & 7);
  if (mode > 5) mode = static_cast<uint8_t>(mode - 4);  // 6 and 7 alias 2 and 3
  mode_ = static_cast<PitMode>(mode);
  access_ = static_cast<uint8_t>((control >> 4) & 3);
  bcd_ = (control & 1) != 0;
  running_ = false;
  expect_high_byte_ = false;
}

void Pit::write_p40(uint8_t value, Nanoseconds now) {
  std::lock_guard lock(mutex_);
  uint32_t count = 0;
  switch (access_) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint32_t>(value) << 8;
      break;
    default:
      if (!expect_high_byte_) {
        low_byte_ = value;
        expect_high_byte_ = true;
        return;
      }
      expect_high_byte_ = false;
      count = low_byte_ | static_cast<uint32_t>(value) << 8;
      break;
  }
  if (bcd_) {
    count = FromBcd(count);
    divisor_ = count == 0 ? 10000 : count;
  } else {
    divisor_ = count == 0 ? 65536 : count;
  }
  // The count is loaded on the next input clock edge.
  start_tick_ = TicksBy(now) + 1;
  running_ = true;
}

uint32_t Pit::divisor() const {
  std::lock_guard lock(mutex_);
  return divisor_;
}

PitMode Pit::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

Nanoseconds Pit::NextCountOutAfter(Nanoseconds t) const {
  std::lock_guard lock(mutex_);
  // The gated modes wait for a rising edge on GATE 0, which is tied high.
  if (!running_ || mode_ == PitMode::kHardwareRetriggerableOneShot ||
      mode_ == PitMode::kHardwareTriggeredStrobe) {
    return -1;
  }
  // TicksBy rounds down and TimeOfTick up, so each edge named here lies strictly after t.
  const int64_t tick = TicksBy(t);
  if (mode_ == PitMode::kInterruptOnTerminalCount || mode_ == PitMode::kSoftwareTriggeredStrobe) {
    // One rising edge: mode 0 raises OUT at the terminal count; mode 4 drops it there for one
    // clock and raises it on the next.
    const int64_t edge =
        start_tick_ + divisor_ + (mode_ == PitMode::kSoftwareTriggeredStrobe ? 1 : 0);
    return tick < edge ? TimeOfTick(edge) : -1;
  }
  const int64_t periods = tick < start_tick_ ? 1 : (tick - start_tick_) / divisor_ + 1;
  return TimeOfTick(start_tick_ + periods * divisor_);
}

}  // namespace pc
