// The 8253/8254 programmable interval timer, channel 0 (the one wired to IRQ 0).
//
//   port  dir  what
//   43h   W    control word: bits 7-6 channel, 5-4 access (3 = low then high byte),
//              3-1 mode, 0 BCD
//   40h   W    channel 0 count, low byte then high byte; a count of 0 means 65,536
//
// Input clock 1,193,182 Hz. Writing the control word stops the channel until its new count is
// complete; counting then starts afresh and IRQ 0 fires at every count-out (the rising edge of
// the mode-3 square wave), first one full count after the count was written.
#pragma once

#include <cstdint>
#include <mutex>

#include "pc/clock.h"

namespace pc {

class Pit {
 public:
  static constexpr int64_t kInputHz = 1'193'182;

  void write_p43(uint8_t control, Nanoseconds now);
  void write_p40(uint8_t value, Nanoseconds now);

  // The count in force for channel 0: 1..65,536.
  uint32_t divisor() const;
  uint8_t mode() const;
  // The first count-out strictly after t; -1 while the channel is stopped.
  Nanoseconds NextCountOutAfter(Nanoseconds t) const;

  static Nanoseconds TimeOfTick(int64_t tick);
  static int64_t TicksBy(Nanoseconds t);

 private:
  // A device register is written and read from two threads (main line, audio thread).
  mutable std::mutex mutex_;
  uint8_t mode_ = 3;
  uint32_t divisor_ = 65536;
  int64_t start_tick_ = 0;
  bool running_ = true;
  bool expect_high_byte_ = false;
  uint8_t low_byte_ = 0;
};

}  // namespace pc
