/*
 * Runs a pc::Machine on a clock that moves only when the program sleeps: SleepUntil renders the
 * audio frames of the skipped span in chunks and hands them to on_audio. The session is the
 * machine's monitor, so retraces, mode sets and wakes come back through its overrides to the
 * matching callbacks. At each wake the timed actions that are due run first, in time order, and
 * on_wake runs after them.
 */
#include "host/headless/session.h"

#include <algorithm>

namespace host {

void VirtualClock::SleepUntil(pc::Nanoseconds t) {
  if (t <= now_) return;
  const int64_t rate = machine_.config().sample_rate;
  // Turns PC time into a frame count. At 48000 Hz, t = 0.5 s gives a target of 24000, and only the
  // frames past those already rendered are made.
  const int64_t target = pc::MulDiv(t, rate, pc::kSecond);
  int64_t pending = target - machine_.audio_frames_rendered();
  while (pending > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(pending, 4096));
    if (on_audio) {
      buffer_.resize(n);
      machine_.RenderAudio(buffer_.data(), n);
      on_audio(buffer_.data(), n);
    } else {
      // Rendered even with no listener, so the machine's time-driven state still advances.
      machine_.RenderAudio(nullptr, n);
    }
    pending -= static_cast<int64_t>(n);
  }
  now_ = t;
}

HeadlessSession::HeadlessSession(const pc::MachineConfig& config)
    : machine_(config), clock_(machine_) {
  machine_.set_clock(&clock_);
  machine_.set_monitor(this);
}

void HeadlessSession::AtTime(pc::Nanoseconds t, std::function<void(pc::Machine&)> action) {
  actions_.emplace(t, std::move(action));
}

void HeadlessSession::DuringFrame(int64_t n, std::function<void(pc::Machine&)> action) {
  // Frame n - 1 is shown when retrace n - 1 starts and tests the keyboard at that moment; the
  // next wake of the main line already belongs to frame n.
  AtTime(n <= 1 ? 0 : pc::Vga::RetraceStart(n - 2) + 1, std::move(action));
}

void HeadlessSession::KeyDuringFrame(int64_t n, uint16_t keystroke) {
  DuringFrame(n, [keystroke](pc::Machine& m) { m.keyboard().Press(keystroke); });
}

void HeadlessSession::BreakDuringFrame(int64_t n) {
  DuringFrame(n, [](pc::Machine& m) { m.keyboard().CtrlBreak(); });
}

int HeadlessSession::Run(const std::function<void(pc::Machine&)>& program) {
  RunDue(clock_.Now());
  return machine_.Run([&] { program(machine_); });
}

void HeadlessSession::RunDue(pc::Nanoseconds now) {
  while (!actions_.empty() && actions_.begin()->first <= now) {
    // The action is moved out and erased before it runs, so it may add others; any of those
    // already due run in this same loop.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action(machine_);
  }
}

void HeadlessSession::Woke(pc::Nanoseconds now) {
  RunDue(now);
  if (on_wake) on_wake(machine_);
}

void HeadlessSession::Retrace(int64_t number, const pc::Vga& vga) {
  if (on_retrace) on_retrace(number, vga);
}

void HeadlessSession::ModeSet(uint8_t mode) {
  if (on_mode_set) on_mode_set(mode);
}

}  // namespace host
