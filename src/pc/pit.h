// The 8253/8254 programmable interval timer, channel 0 (the one wired to IRQ 0).
//
//   port  dir  what
//   43h   W    control word: bits 7-6 channel (0; 3 is the 8254's read-back command),
//              5-4 access (0 latch, 1 low byte only, 2 high byte only, 3 low then high byte),
//              3-1 mode (6 and 7 are 2 and 3 again), 0 BCD counting
//   40h   W    channel 0 count in the access order set last; a count of 0 means 65,536
//              (10,000 in BCD)
//
//   pit.write_p43(0x36, now);  pit.write_p40(0x95, now);  pit.write_p40(0x42, now);
//   Nanoseconds t = pit.NextCountOutAfter(now);   // the next IRQ 0
//
// Input clock 1,193,182 Hz. Writing the control word stops the channel until its new count is
// complete; counting then starts afresh and IRQ 0 fires at every count-out (the rising edge of
// OUT 0), first one full count after the count was written. Modes 2 and 3 repeat; modes 0 and 4
// count out once (mode 4's OUT is low for the clock after its count-out, so its edge comes one
// clock later); modes 1 and 5 wait for a rising edge on GATE 0, which is tied high, so they
// never start. Channels 1 and 2 (DRAM refresh, speaker) are not modelled.
#pragma once

#include <cstdint>
#include <mutex>

#include "pc/clock.h"

namespace pc {

// The counting modes, numbered as the 8254's datasheet numbers them (bits 3-1 of the control
// word; 6 and 7 select 2 and 3 again).
enum class PitMode : uint8_t {
  kInterruptOnTerminalCount = 0,
  kHardwareRetriggerableOneShot = 1,
  kRateGenerator = 2,
  kSquareWave = 3,
  kSoftwareTriggeredStrobe = 4,
  kHardwareTriggeredStrobe = 5,
};

class Pit {
 public:
  static constexpr int64_t kInputHz = 1'193'182;

  void write_p43(uint8_t control, Nanoseconds now);
  void write_p40(uint8_t value, Nanoseconds now);

  // The count in force for channel 0: 1..65,536.
  uint32_t divisor() const;
  PitMode mode() const;
  // The first count-out strictly after t; -1 when none will come.
  Nanoseconds NextCountOutAfter(Nanoseconds t) const;

  // The moment of input clock edge `tick` (rounded up to whole nanoseconds), and the number of
  // edges that have happened by t.
  static Nanoseconds TimeOfTick(int64_t tick);
  static int64_t TicksBy(Nanoseconds t);

 private:
  // Written by the main line, read by the audio thread.
  mutable std::mutex mutex_;
  PitMode mode_ = PitMode::kSquareWave;  // as the BIOS leaves it
  uint8_t access_ = 3;
  bool bcd_ = false;
  uint32_t divisor_ = 65536;
  int64_t start_tick_ = 0;
  bool running_ = true;
  bool expect_high_byte_ = false;
  uint8_t low_byte_ = 0;
};

}  // namespace pc
