// The PC the intro runs on: the devices it uses, the BIOS and DOS services it calls, its
// run-time, and the one clock that the host drives.
//   pc::Machine machine(config);  machine.set_clock(&clock);  machine.set_monitor(&monitor);
//   int code = machine.Run([&] { intro.Main(); });
// The intro reaches it only through the pc::Pc interface; the rest is for hosts and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/fm_chip.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/pit.h"
#include "pc/runtime.h"
#include "pc/vga.h"

namespace pc {

struct MachineConfig {
  ProcessorClass processor = ProcessorClass::k386;
  uint32_t heap_bytes = Runtime::kDefaultHeapBytes;
  bool sound = true;         // an AdLib card (and a sound output for it)
  uint16_t fm_base = 0x388;  // the card's base port: the AdLib's, which its clones all kept
  int sample_rate = 48000;   // of the rendered sound
};

// What the host shows. Called on the main line.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // The start of vertical retrace `number` (1, 2, ...): the picture the monitor now shows is
  // video memory through the DAC. Retraces the main line slept through are not reported.
  virtual void Retrace(int64_t number, const Vga& vga) = 0;
  virtual void ModeSet(uint8_t /*mode*/) {}
  // Each time the main line wakes from a sleep.
  virtual void Woke(Nanoseconds /*now*/) {}
};

class Machine final : public Pc {
 public:
  static constexpr FarPtr kBiosIret{0xF000, 0xFF53};  // the BIOS's do-nothing handler
  static constexpr uint16_t kProgramCodeSegment = 0x1000;

  explicit Machine(const MachineConfig& config = {});

  void set_clock(Clock* clock) { clock_ = clock; }
  void set_monitor(Monitor* monitor) { monitor_ = monitor; }
  Clock& clock() { return *clock_; }

  // Runs a program as DOS would: returns its exit code once the run-time's exit procedures ran.
  // On every way out the display is put back into text mode.
  int Run(const std::function<void()>& program);

  // PC time as a device sees it: inside a timer interrupt, the moment of its count-out.
  Nanoseconds Now() const;

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  // The FM chip's status reads and register writes with their waits as one bus transaction
  // under the gate, each access at the time it would have taken alone.
  uint8_t In8Repeated(uint16_t port, uint16_t count) override;
  void OutWithWaits(std::span<const PortWrite> writes, uint16_t wait_port) override;

  // The gate is held while an interrupt handler runs.
  void Cli() override { gate_.lock(); }
  void Sti() override { gate_.unlock(); }

  // Sleeps until the next event of the display (a retrace edge).
  void Idle() override;

  uint16_t FmBasePort() override { return config_.fm_base; }

  void BiosSetVideoMode(uint16_t ax) override;
  bool BiosKeystrokeWaiting() override;
  uint16_t BiosReadKeyExtended() override;
  uint32_t bios_tick_count() const;  // 0040:006Ch

  FarPtr DosGetVector(uint8_t number) override;
  void DosSetVector(uint8_t number, FarPtr handler) override;

  FarPtr ProgramAddress(Routine routine, void* context) override;
  FarPtr ProgramAddress(std::function<void()> routine);

  // Sound: renders mono samples, firing each timer interrupt (IRQ 0 -> int 08h -> int 1Ch)
  // at the sample where it falls. Called by the host's audio thread or virtual clock; with out
  // null the time passes and the interrupts fire, but no sound is computed.
  void RenderAudio(int16_t* out, size_t frames);
  // The PC time of the next sample RenderAudio will produce.
  Nanoseconds audio_time() const;
  int64_t audio_frames_rendered() const;

  uint8_t* VideoMemory() override { return vga_.video_memory(); }
  Vga& vga() { return vga_; }
  Keyboard& keyboard() { return keyboard_; }
  Runtime& runtime() override { return runtime_; }
  Pit& pit() { return pit_; }
  FmChip& fm() { return fm_; }
  const MachineConfig& config() const { return config_; }

 private:
  // The FM chip's offset for a port it answers at, or -1.
  int FmOffset(uint16_t port) const {
    const int offset = port - config_.fm_base;
    return offset >= 0 && offset < kFmPorts ? offset : -1;
  }
  static constexpr int kFmPorts = 2;
  void TimerInterrupt();  // int 08h
  void CallVector(uint8_t number);
  void NoteTimePassed();

  MachineConfig config_;
  Clock* clock_ = nullptr;
  Monitor* monitor_ = nullptr;
  Vga vga_;
  Keyboard keyboard_;
  Runtime runtime_;
  Pit pit_;
  FmChip fm_;

  std::recursive_mutex gate_;
  // Guarded by the gate:
  std::array<FarPtr, 256> vectors_{};
  std::map<uint16_t, std::function<void()>> routines_;  // by offset in the code segment
  uint16_t next_routine_offset_ = 0x0100;
  uint32_t bios_ticks_ = 0;
  int64_t audio_frames_ = 0;
  Nanoseconds last_count_out_ = 0;

  int64_t retraces_reported_ = 0;  // main line only
};

}  // namespace pc
