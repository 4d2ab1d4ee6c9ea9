// A machine on a virtual clock: no window, no sound device, as fast as the host allows.
// Time moves only when the program sleeps (the retrace wait), so every run is bit-identical.
//   host::HeadlessSession s(config);
//   s.KeyDuringFrame(100);   // or DuringFrame(n, action) / AtTime(t, action)
//   s.on_retrace = [](int64_t n, const pc::Vga& vga) { ... };
//   int code = s.Run([](pc::Machine& m) { driver::Intro(m).Main(); });
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "host/common/keystrokes.h"
#include "pc/machine.h"

namespace host {

class VirtualClock : public pc::Clock {
 public:
  explicit VirtualClock(pc::Machine& machine) : machine_(machine) {}
  pc::Nanoseconds Now() override { return now_; }
  // Jumps to t; the sound of the interval is rendered (timer interrupts fire on the way).
  void SleepUntil(pc::Nanoseconds t) override;

  std::function<void(const int16_t*, size_t)> on_audio;  // null: interrupts only, no sound

 private:
  pc::Machine& machine_;
  pc::Nanoseconds now_ = 0;
  std::vector<int16_t> buffer_;
};

class HeadlessSession : private pc::Monitor {
 public:
  explicit HeadlessSession(const pc::MachineConfig& config);

  // Runs `action` on the main line at the first wake at or after PC time t (0: before the
  // program runs).
  void AtTime(pc::Nanoseconds t, std::function<void(pc::Machine&)> action);
  // Runs `action` during frame n: after frame n - 1 was shown and tested the keyboard, before
  // frame n is shown (frame n is the one that retrace n ends).
  void DuringFrame(int64_t n, std::function<void(pc::Machine&)> action);
  // A key during frame n; Ctrl-Break likewise.
  void KeyDuringFrame(int64_t n, uint16_t keystroke = kEnterKeystroke);
  void BreakDuringFrame(int64_t n);

  int Run(const std::function<void(pc::Machine&)>& program);

  pc::Machine& machine() { return machine_; }
  VirtualClock& clock() { return clock_; }

  std::function<void(int64_t number, const pc::Vga& vga)> on_retrace;
  std::function<void(uint8_t mode)> on_mode_set;
  // At every wake of the main line, after the actions that were due.
  std::function<void(pc::Machine&)> on_wake;
  std::function<void(const int16_t*, size_t)>& on_audio() { return clock_.on_audio; }

 private:
  void Retrace(int64_t number, const pc::Vga& vga) override;
  void ModeSet(uint8_t mode) override;
  void Woke(pc::Nanoseconds now) override;
  void RunDue(pc::Nanoseconds now);

  pc::Machine machine_;
  VirtualClock clock_;
  std::multimap<pc::Nanoseconds, std::function<void(pc::Machine&)>> actions_;
};

}  // namespace host
