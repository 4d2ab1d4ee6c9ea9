#include "music/music_driver.h"

#include <cassert>

namespace music {

namespace {

constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kPitChannel0Port = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary counting.
constexpr uint8_t kPitChannel0Mode3 = 0x36;
constexpr size_t kSpeedOffset = 8;

void WriteChannel0(pc::Machine& machine, uint16_t divisor) {
  machine.Out8(kPitControlPort, kPitChannel0Mode3);
  machine.Out8(kPitChannel0Port, static_cast<uint8_t>(divisor & 0xFF));
  // A real 8254 wants a short pause (two nops) before the second byte; the modelled one takes
  // the bytes back to back.
  machine.Out8(kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

MusicDriver::MusicDriver(pc::Machine& machine, std::span<const uint8_t> song)
    : machine_(machine), song_(song), hook_(std::make_shared<Hook>(machine)) {
  // The handler holds the shared hook, not the driver: the vector may still name it while the
  // run-time unwinds past the driver.
  music_tick_address_ =
      machine_.ProgramAddress([hook = hook_] { hook->kit.Call(PlayerKit::kTick); });
}

bool MusicDriver::MusicDetect() { return hook_->kit.Call(PlayerKit::kPresenceTest) != 0; }

void MusicDriver::MusicStart() {
  // Whatever way the program ends, the timer, the vector and the sound must not outlive it.
  machine_.runtime().AddExitProc([&machine = machine_, hook = hook_] {
    if (hook->installed) {
      StandardRate(machine);
      machine.DosSetVector(kTickVector, hook->saved_vector);
      hook->installed = false;
    }
    if (hook->started) {
      hook->kit.Call(PlayerKit::kStop);
      hook->started = false;
    }
  });
  hook_->kit.Call(PlayerKit::kInitialise, {.module = song_, .second_module = song_});
  hook_->started = true;
  InstallTick();
  hook_->kit.Call(PlayerKit::kPlay, {.subsong = 0});
}

void MusicDriver::MusicStop() {
  RemoveTick();
  hook_->kit.Call(PlayerKit::kStop);
  hook_->started = false;
}

void MusicDriver::SetTimerRate(const uint8_t* module) {
  const uint8_t speed = module[kSpeedOffset];
  // Below 19 the divisor does not fit in 16 bits; 0 divides by zero.
  assert(speed >= 19);
  WriteChannel0(machine_, static_cast<uint16_t>(kTimerInputHz / speed));
}

void MusicDriver::StandardRate(pc::Machine& machine) {
  WriteChannel0(machine, 0);  // 0 counts 65,536: about 18.2 interrupts a second
}

void MusicDriver::InstallTick() {
  SetTimerRate(song_.data());
  SavedTickVector = machine_.DosGetVector(kTickVector);
  machine_.DosSetVector(kTickVector, music_tick_address_);
  hook_->saved_vector = SavedTickVector;
  hook_->installed = true;
}

void MusicDriver::RemoveTick() {
  StandardRate(machine_);
  machine_.DosSetVector(kTickVector, SavedTickVector);
  hook_->installed = false;
}

void MusicDriver::MusicTick() {
  // Entered from the system's int 08h with the gate held. The interrupted code's state is the
  // host's to keep; the handler neither chains to SavedTickVector nor opens the gate.
  hook_->kit.Call(PlayerKit::kTick);
}

}  // namespace music
