#include "music/music_driver.h"

#include <cassert>

namespace music {

namespace {

constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kPitChannel0Port = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary counting.
constexpr uint8_t kPitChannel0Mode3 = 0x36;
constexpr size_t kSpeedOffset = 8;

void WriteChannel0(pc::Pc& pc, uint16_t divisor) {
  pc.Out8(kPitControlPort, kPitChannel0Mode3);
  pc.Out8(kPitChannel0Port, static_cast<uint8_t>(divisor & 0xFF));
  // A real 8254 wants a short pause (two nops) before the second byte; the modelled one takes
  // the bytes back to back.
  pc.Out8(kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

MusicDriver::MusicDriver(pc::Pc& pc, std::span<const uint8_t> song)
    : pc_(pc), song_(song), kit_(pc) {
  music_tick_address_ = pc_.ProgramAddress(&TickRoutine, this);
}

MusicDriver::~MusicDriver() {
  if (exit_proc_added_) pc_.runtime().RemoveExitProc(&ExitRoutine, this);
}

void MusicDriver::TickRoutine(void* driver) { static_cast<MusicDriver*>(driver)->MusicTick(); }

void MusicDriver::ExitRoutine(void* driver) {
  auto& d = *static_cast<MusicDriver*>(driver);
  d.exit_proc_added_ = false;
  if (d.installed_) d.RemoveTick();
  if (d.started_) {
    d.kit_.Call(PlayerKit::kStop);
    d.started_ = false;
  }
}

bool MusicDriver::MusicDetect() { return kit_.Call(PlayerKit::kPresenceTest) != 0; }

void MusicDriver::MusicStart() {
  // Whatever way the program ends, the timer, the vector and the sound must not outlive it.
  pc_.runtime().AddExitProc(&ExitRoutine, this);
  exit_proc_added_ = true;
  kit_.Call(PlayerKit::kInitialise, {.module = song_, .second_module = song_});
  started_ = true;
  InstallTick();
  kit_.Call(PlayerKit::kPlay, {.subsong = 0});
}

void MusicDriver::MusicStop() {
  RemoveTick();
  kit_.Call(PlayerKit::kStop);
  started_ = false;
}

void MusicDriver::SetTimerRate(const uint8_t* module) {
  const uint8_t speed = module[kSpeedOffset];
  // Below 19 the divisor does not fit in 16 bits; 0 divides by zero.
  assert(speed >= 19);
  WriteChannel0(pc_, static_cast<uint16_t>(kTimerInputHz / speed));
}

void MusicDriver::StandardRate() {
  WriteChannel0(pc_, 0);  // 0 counts 65,536: about 18.2 interrupts a second
}

void MusicDriver::InstallTick() {
  SetTimerRate(song_.data());
  SavedTickVector = pc_.DosGetVector(kTickVector);
  pc_.DosSetVector(kTickVector, music_tick_address_);
  installed_ = true;
}

void MusicDriver::RemoveTick() {
  StandardRate();
  pc_.DosSetVector(kTickVector, SavedTickVector);
  installed_ = false;
}

void MusicDriver::MusicTick() {
  // Entered from the system's int 08h with the gate held. The interrupted code's state is the
  // host's to keep; the handler neither chains to SavedTickVector nor opens the gate.
  kit_.Call(PlayerKit::kTick);
}

}  // namespace music
