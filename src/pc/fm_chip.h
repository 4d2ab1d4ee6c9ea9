// The AdLib's FM chip (a Yamaha YM3812, OPL2). It decodes an offset from the card's base port,
// wherever the machine maps that (pc/opl_registers.h names the numbers):
//
//   offset  dir  what
//   0       R    status: bit 7 IRQ (a timer flag is up), bit 6 timer 1 expired, bit 5 timer 2
//                expired; bits 2-1 read 1 on the OPL2 (0 on an OPL3), the rest 0
//   0       W    register address
//   1       W    data for the register addressed last
//   1       R    nothing drives the bus: FFh
//
// Registers the chip acts on itself, besides the sound:
//   02h        timer 1 preset: overflows every (256 - preset) x 80 us, then reloads
//   03h        timer 2 preset: overflows every (256 - preset) x 320 us, then reloads
//   04h  bit 7 IRQ reset: both flags cleared, the other bits of the write are ignored
//        bit 6 mask timer 1, bit 5 mask timer 2: a masked timer's flag is cleared and stays so
//        bit 1 start timer 2, bit 0 start timer 1 (counting from the preset; 0 stops it)
//
//   FmChip fm(true, 48000);
//   fm.write(opl::kAddressOffset, 0xB0, now);  fm.write(opl::kDataOffset, 0x31, now);  // key on
//   fm.Render(samples, 480);                                                       // 10 ms
//
// Every register write goes to the Nuked OPL3 core that AdPlug ships (CNemuopl), which comes
// out of reset in OPL2 mode and cannot leave it through these ports. Without a sound output
// there is no card: the ports are an empty ISA bus, reads answer FFh and writes vanish.
//
// Time: each port access occupies the ISA bus for kBusAccess, on the chip's own clock, which
// never runs behind the PC time it is given. A program that waits by reading the status port,
// as the AdLib detection does, so sees the timers run even while the PC clock stands still
// (the headless host moves it only at a retrace).
//
// The chip is not thread-safe: the machine reaches it under its interrupt gate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/clock.h"

class Copl;

namespace pc {

// One register write as the chip saw it.
struct FmWrite {
  Nanoseconds time = 0;  // PC time of the data write
  uint8_t reg = 0;
  uint8_t value = 0;
  friend bool operator==(const FmWrite&, const FmWrite&) = default;
};

class FmChip {
 public:
  // An 8-bit ISA I/O cycle with its default wait states and command recovery, about 1 us.
  static constexpr Nanoseconds kBusAccess = 1'000;
  static constexpr Nanoseconds kTimer1Step = 80'000;
  static constexpr Nanoseconds kTimer2Step = 320'000;

  FmChip(bool present, int sample_rate);
  ~FmChip();
  FmChip(const FmChip&) = delete;
  FmChip& operator=(const FmChip&) = delete;

  bool present() const { return present_; }
  int sample_rate() const { return sample_rate_; }

  // An access at `offset` from the base port; the chip sees only the offset's lowest bit.
  uint8_t read(uint16_t offset, Nanoseconds now);
  void write(uint16_t offset, uint8_t data, Nanoseconds now);
  // `count` reads back to back: the same bus times and timer state as that many read calls,
  // and the last one's answer.
  uint8_t read_repeated(uint16_t offset, uint16_t count, Nanoseconds now);

  // The card's output amplifier, the one level control between the chip and every output (the
  // window, WAV files, recordings): the core's samples times kOutputGain / kGainUnit, held to
  // the 16-bit range. Set so that the song's loudest moment peaks near -1 dBFS.
  static constexpr int32_t kGainUnit = 4096;
  static constexpr int32_t kOutputGain = 8748;  // x2.14, +6.6 dB

  // Renders mono 16-bit samples of the card's output (silence when there is no card).
  void Render(int16_t* out, size_t frames);

  // The value last written to a register. The chip's registers cannot be read back; this is
  // what a logic analyser on the bus would have recorded.
  uint8_t written(uint8_t reg) const { return registers_[reg]; }

  // The log of register writes, off until switched on.
  void set_logging(bool on) { logging_ = on; }
  const std::vector<FmWrite>& write_log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  struct Timer {
    Nanoseconds step = 0;
    uint8_t preset = 0;
    bool running = false;
    bool masked = false;
    bool expired = false;
    Nanoseconds next_overflow = 0;

    void Update(Nanoseconds t);
    void Start(Nanoseconds t);
    Nanoseconds Period() const { return (256 - preset) * step; }
  };

  Nanoseconds Access(Nanoseconds now);
  uint8_t Read(uint16_t offset) const;
  void WriteData(uint8_t value, Nanoseconds t);
  void WriteTimerControl(uint8_t value, Nanoseconds t);

  bool present_;
  int sample_rate_;
  uint8_t address_ = 0;
  Nanoseconds bus_free_ = 0;  // when the bus is free for the next access
  Timer timer1_{kTimer1Step};
  Timer timer2_{kTimer2Step};
  std::array<uint8_t, 256> registers_{};
  bool logging_ = false;
  std::vector<FmWrite> log_;
  std::unique_ptr<Copl> opl_;
  std::array<int16_t, 2048> stereo_{};
};

}  // namespace pc
