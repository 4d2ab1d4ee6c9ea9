// The AdLib FM chip (OPL2) at 388h/389h.
//
//   port  dir  what
//   388h  R    status: bit 7 IRQ, bit 6 timer 1 expired, bit 5 timer 2 expired
//   388h  W    register address
//   389h  W    register data
//
// Register writes go to the Nuked OPL3 core (AdPlug's CNemuopl), which starts in OPL2 mode.
// Without a sound output the ports are an empty ISA bus: reads answer FFh, writes vanish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pc/clock.h"

class Copl;

namespace pc {

class FmChip {
 public:
  FmChip(bool present, int sample_rate);
  ~FmChip();

  bool present() const { return present_; }
  int sample_rate() const { return sample_rate_; }

  uint8_t read_p388(Nanoseconds now);
  void write_p388(uint8_t address, Nanoseconds now);
  void write_p389(uint8_t value, Nanoseconds now);

  // Renders mono 16-bit samples of the chip's output.
  void Render(int16_t* out, size_t frames);

 private:
  bool present_;
  int sample_rate_;
  uint8_t address_ = 0;
  std::unique_ptr<Copl> opl_;
};

}  // namespace pc
