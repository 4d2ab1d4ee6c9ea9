/*
 * Emulates the FM card's ports around a sound core. Each read or write first claims the bus
 * through Access, which spaces accesses kBusAccess apart and brings both timers up to that moment.
 * Reads then build the status byte from the timer flags; data writes go to the register copy, the
 * optional log, the timer state and the core. The timers advance only at port accesses, never on
 * their own. Without a card, reads give FFh, writes are dropped and Render gives silence.
 */
#include "pc/fm_chip.h"

#include <adplug/nemuopl.h>

#include <algorithm>

#include "pc/opl_registers.h"

namespace pc {

void FmChip::Timer::Update(Nanoseconds t) {
  if (!running || t < next_overflow) return;
  if (!masked) expired = true;
  // The preset cannot have changed since the last update, so every overflow up to t took the
  // same period.
  const Nanoseconds period = Period();
  // Jumps straight past every missed overflow: with a period of 100, next_overflow 1000 and t
  // 1250, (250 / 100 + 1) x 100 = 300 gives 1300, the first overflow after t.
  next_overflow += ((t - next_overflow) / period + 1) * period;
}

void FmChip::Timer::Start(Nanoseconds t) {
  if (running) return;  // only the 0-to-1 edge of the start bit loads the preset
  running = true;
  next_overflow = t + Period();
}

FmChip::FmChip(bool present, int sample_rate) : present_(present), sample_rate_(sample_rate) {
  if (present_) opl_ = std::make_unique<CNemuopl>(sample_rate_);
}

FmChip::~FmChip() = default;

Nanoseconds FmChip::Access(Nanoseconds now) {
  // Two accesses at one PC time still land 1 us apart, so a status poll sees the timers advance.
  const Nanoseconds t = std::max(now, bus_free_);
  bus_free_ = t + kBusAccess;
  timer1_.Update(t);
  timer2_.Update(t);
  return t;
}

uint8_t FmChip::read(uint16_t offset, Nanoseconds now) {
  if (!present_) return 0xFF;
  Access(now);
  return Read(offset);
}

uint8_t FmChip::read_repeated(uint16_t offset, uint16_t count, Nanoseconds now) {
  if (!present_) return 0xFF;
  // A count of 0 neither uses the bus nor updates the timers.
  if (count == 0) return Read(offset);
  // A timer's state after updates at several times is its state after the last one alone.
  const Nanoseconds first = std::max(now, bus_free_);
  // Count 3 from 10,000: the third read starts at 12,000 and frees the bus at 13,000, as three
  // read calls would.
  bus_free_ = first + (count - 1) * kBusAccess;
  Access(bus_free_);
  return Read(offset);
}

uint8_t FmChip::Read(uint16_t offset) const {
  if ((offset & 1) != opl::kAddressOffset) return 0xFF;
  uint8_t status = opl::kStatusOpl2;
  if (timer1_.expired) status |= opl::kStatusTimer1;
  if (timer2_.expired) status |= opl::kStatusTimer2;
  if (timer1_.expired || timer2_.expired) status |= opl::kStatusIrq;
  return status;
}

void FmChip::write(uint16_t offset, uint8_t data, Nanoseconds now) {
  if (!present_) return;
  const Nanoseconds t = Access(now);
  if ((offset & 1) == opl::kAddressOffset) {
    address_ = data;
  } else {
    WriteData(data, t);
  }
}

void FmChip::WriteData(uint8_t value, Nanoseconds t) {
  registers_[address_] = value;
  if (logging_) log_.push_back({t, address_, value});
  switch (address_) {
    case opl::kTimer1Preset:
      timer1_.preset = value;
      break;
    case opl::kTimer2Preset:
      timer2_.preset = value;
      break;
    case opl::kTimerControl:
      WriteTimerControl(value, t);
      break;
    default:
      break;
  }
  opl_->write(address_, value);
}

void FmChip::WriteTimerControl(uint8_t value, Nanoseconds t) {
  // The early return leaves the mask and start bits of this write unapplied.
  if (value & opl::kIrqReset) {
    timer1_.expired = false;
    timer2_.expired = false;
    return;
  }
  timer1_.masked = (value & opl::kMaskTimer1) != 0;
  timer2_.masked = (value & opl::kMaskTimer2) != 0;
  if (timer1_.masked) timer1_.expired = false;
  if (timer2_.masked) timer2_.expired = false;
  // Start ignores a timer that is already running, so setting the bit again keeps its count; a
  // cleared bit stops it, and the next start reloads the preset.
  if (value & opl::kStartTimer1) {
    timer1_.Start(t);
  } else {
    timer1_.running = false;
  }
  if (value & opl::kStartTimer2) {
    timer2_.Start(t);
  } else {
    timer2_.running = false;
  }
}

void FmChip::Render(int16_t* out, size_t frames) {
  if (!present_) {
    std::fill(out, out + frames, int16_t{0});
    return;
  }
  // The core renders stereo; in OPL2 mode both sides carry the same signal.
  while (frames > 0) {
    // The 2048-sample buffer holds at most 1024 stereo frames per call to the core.
    const size_t n = std::min(frames, stereo_.size() / 2);
    opl_->update(stereo_.data(), static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
      const int32_t amplified = stereo_[i * 2] * kOutputGain / kGainUnit;
      // Only the left sample is kept. A core sample of 20,000 gives 20,000 x 8748 / 4096 = 42,714,
      // clamped to 32,767.
      out[i] = static_cast<int16_t>(std::clamp(amplified, -32768, 32767));
    }
    out += n;
    frames -= n;
  }
}

}  // namespace pc
