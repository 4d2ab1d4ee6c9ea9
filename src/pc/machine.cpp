/*
 * Ties the emulated devices to one time base. Port accesses reach the FM chip, VGA or PIT stamped
 * with Now(), and RenderAudio advances sound sample by sample, running the timer interrupt at each
 * PIT count-out. The recursive gate_ serialises those interrupts against the main line's Cli/Sti
 * sections and the vector and routine tables. ProgramAddress maps routines to offsets in
 * kProgramCodeSegment, which CallVector looks up.
 */
#include "pc/machine.h"

#include <algorithm>

namespace pc {

namespace {
// Set while a timer interrupt handler runs on this thread: the moment of its count-out.
thread_local Nanoseconds tls_interrupt_time = -1;
}  // namespace

Nanoseconds Machine::Now() const {
  // Handlers fired from RenderAudio see the exact count-out time rather than the host clock, so
  // their port writes land on the sample the interrupt belongs to.
  return tls_interrupt_time >= 0 ? tls_interrupt_time : clock_->Now();
}

Machine::Machine(const MachineConfig& config)
    : config_(config), runtime_(vga_, keyboard_), fm_(config.sound, config.sample_rate) {
  runtime_.set_processor(config.processor);
  runtime_.set_heap_capacity(config.heap_bytes);
  // Ctrl-Break only sets the run-time's break flag; WriteLine is where it is acted on.
  keyboard_.set_break_handler([this] { runtime_.RequestBreak(); });
  // Every vector starts at the BIOS's do-nothing handler, which CallVector skips because its
  // segment is not the program's.
  vectors_.fill(kBiosIret);
}

int Machine::Run(const std::function<void()>& program) {
  return runtime_.Run([&] {
    runtime_.AddExitProc([this] {
      // Added first, so it runs last of the exit procedures, which run from the back; modes 03h
      // and 07h are left as they are.
      if (vga_.mode() != 0x03 && vga_.mode() != 0x07) BiosSetVideoMode(0x0003);
    });
    program();
  });
}

uint8_t Machine::In8(uint16_t port) {
  if (const int fm = FmOffset(port); fm >= 0) {
    std::lock_guard lock(gate_);
    return fm_.read(static_cast<uint16_t>(fm), Now());
  }
  switch (port) {
    case 0x3C9:
      return vga_.read_p3c9();
    case 0x3DA:
      return vga_.read_p3da(Now());
    default:
      return 0xFF;  // nothing answers: an open bus
  }
}

uint8_t Machine::In8Repeated(uint16_t port, uint16_t count) {
  if (const int fm = FmOffset(port); fm >= 0) {
    std::lock_guard lock(gate_);
    return fm_.read_repeated(static_cast<uint16_t>(fm), count, Now());
  }
  uint8_t value = 0xFF;
  // Not an FM port: plain reads one by one, returning only the last answer; a count of 0 returns
  // FFh.
  for (uint16_t i = 0; i < count; ++i) value = In8(port);
  return value;
}

void Machine::Out8(uint16_t port, uint8_t value) {
  if (const int fm = FmOffset(port); fm >= 0) {
    std::lock_guard lock(gate_);
    fm_.write(static_cast<uint16_t>(fm), value, Now());
    return;
  }
  switch (port) {
    case 0x3C7:
      vga_.write_p3c7(value);
      break;
    case 0x3C8:
      vga_.write_p3c8(value);
      break;
    case 0x3C9:
      vga_.write_p3c9(value);
      break;
    case 0x40:
      pit_.write_p40(value, Now());
      break;
    case 0x43:
      pit_.write_p43(value, Now());
      break;
    default:
      break;
  }
}

void Machine::OutWithWaits(std::span<const PortWrite> writes, uint16_t wait_port) {
  std::lock_guard lock(gate_);
  // One timestamp serves the whole batch; the recursive gate lets Out8 and In8Repeated lock it
  // again.
  const Nanoseconds now = Now();
  const int wait_fm = FmOffset(wait_port);
  for (const PortWrite& write : writes) {
    if (const int fm = FmOffset(write.port); fm >= 0) {
      fm_.write(static_cast<uint16_t>(fm), write.value, now);
    } else {
      Out8(write.port, write.value);
    }
    if (write.wait_reads == 0) continue;
    if (wait_fm >= 0) {
      fm_.read_repeated(static_cast<uint16_t>(wait_fm), write.wait_reads, now);
    } else {
      In8Repeated(wait_port, write.wait_reads);
    }
  }
}

void Machine::Idle() {
  // Wakes at the next retrace edge, so a program polling 3DAh sleeps instead of spinning.
  clock_->SleepUntil(Vga::NextRetraceEdgeAfter(clock_->Now()));
  NoteTimePassed();
}

void Machine::NoteTimePassed() {
  if (monitor_ == nullptr) return;
  const Nanoseconds now = clock_->Now();
  const int64_t started = Vga::RetracesStartedBy(now);
  // When several retraces started during one sleep, only the latest is reported.
  if (started > retraces_reported_) {
    retraces_reported_ = started;
    monitor_->Retrace(started, vga_);
  }
  monitor_->Woke(now);
}

void Machine::BiosSetVideoMode(uint16_t ax) {
  vga_.SetMode(static_cast<uint8_t>(ax & 0x7F));
  if (monitor_ != nullptr) monitor_->ModeSet(vga_.mode());
}

bool Machine::BiosKeystrokeWaiting() { return keyboard_.Waiting(); }

uint16_t Machine::BiosReadKeyExtended() {
  for (;;) {
    if (auto key = keyboard_.Take()) return *key;
    Idle();
  }
}

uint32_t Machine::bios_tick_count() const {
  std::lock_guard lock(const_cast<std::recursive_mutex&>(gate_));
  return bios_ticks_;
}

FarPtr Machine::DosGetVector(uint8_t number) {
  std::lock_guard lock(gate_);
  return vectors_[number];
}

void Machine::DosSetVector(uint8_t number, FarPtr handler) {
  std::lock_guard lock(gate_);
  vectors_[number] = handler;
}

FarPtr Machine::ProgramAddress(Routine routine, void* context) {
  return ProgramAddress([routine, context] { routine(context); });
}

FarPtr Machine::ProgramAddress(std::function<void()> routine) {
  std::lock_guard lock(gate_);
  const FarPtr address{kProgramCodeSegment, next_routine_offset_};
  routines_[next_routine_offset_] = std::move(routine);
  // Each routine takes the next 16-byte slot: 1000:0100, then 1000:0110, and so on.
  next_routine_offset_ = static_cast<uint16_t>(next_routine_offset_ + 0x10);
  return address;
}

void Machine::CallVector(uint8_t number) {
  const FarPtr handler = vectors_[number];
  if (handler.segment != kProgramCodeSegment) return;  // a BIOS handler that only returns
  auto it = routines_.find(handler.offset);
  if (it != routines_.end()) it->second();
}

void Machine::TimerInterrupt() {
  // The BIOS's int 08h: count the tick, then give the program its user tick (int 1Ch).
  // The gate is held for the whole handler, as the CPU clears IF on entry.
  std::lock_guard lock(gate_);
  ++bios_ticks_;
  CallVector(0x1C);
}

Nanoseconds Machine::audio_time() const {
  std::lock_guard lock(const_cast<std::recursive_mutex&>(gate_));
  // Frames rendered divided by the rate, in nanoseconds: 24,000 frames at 48,000 Hz is half a
  // second.
  return MulDiv(audio_frames_, kSecond, config_.sample_rate);
}

int64_t Machine::audio_frames_rendered() const {
  std::lock_guard lock(const_cast<std::recursive_mutex&>(gate_));
  return audio_frames_;
}

void Machine::RenderAudio(int16_t* out, size_t frames) {
  const int64_t rate = config_.sample_rate;
  size_t done = 0;
  while (done < frames) {
    std::lock_guard lock(gate_);
    const Nanoseconds count_out = pit_.NextCountOutAfter(last_count_out_);
    // The first sample at or after the count-out hears what its handler wrote.
    int64_t at = count_out < 0 ? INT64_MAX : MulDiv(count_out, rate, kSecond);
    // Takes the first frame that starts at or after the count-out: 54,925 ns at 48 kHz maps to
    // frame 2 or 3, and frame 2 starts at 41,666 ns, so either way the result is 3.
    if (count_out >= 0 && MulDiv(at, kSecond, rate) < count_out) ++at;
    const int64_t end = audio_frames_ + static_cast<int64_t>(frames - done);
    const int64_t upto = std::min(at, end);
    if (upto > audio_frames_) {
      if (out != nullptr) fm_.Render(out + done, static_cast<size_t>(upto - audio_frames_));
      done += static_cast<size_t>(upto - audio_frames_);
      audio_frames_ = upto;
    }
    // With no further count-out, at stays INT64_MAX, so the loop renders to the end and stops.
    // Otherwise last_count_out_ moves on, so the next pass finds the following count-out.
    if (at <= audio_frames_ && count_out >= 0) {
      last_count_out_ = count_out;
      tls_interrupt_time = count_out;
      TimerInterrupt();
      tls_interrupt_time = -1;
    }
  }
}

}  // namespace pc
