// PlayerKit: the music-player kit for D00 modules, reached through one entry point that takes
// an operation number, as a DOS program reaches its player with one far call.
//   music::PlayerKit kit(pc);
//   if (kit.Call(PlayerKit::kPresenceTest) != 0) {
//     kit.Call(PlayerKit::kInitialise, {.module = song, .second_module = song});
//     kit.Call(PlayerKit::kPlay, {.subsong = 0});
//     kit.Call(PlayerKit::kTick);   // once per timer tick, from the interrupt handler
//     kit.Call(PlayerKit::kStop);
//   }
// Behind it is our own D00 player, one per module. It reads the modules in place and reaches the
// FM chip only through the card's ports, at the base the PC names. Every operation runs with
// interrupts held off, so a tick from the timer interrupt never meets a half-done operation of the
// main line.
#pragma once

#include <cstdint>
#include <span>

#include "music/d00_player.h"
#include "music/port_opl.h"
#include "pc/pc.h"

namespace music {

// What an operation is given (each uses only its own fields).
struct PlayerKitArgs {
  std::span<const uint8_t> module{};         // initialise: the first module
  std::span<const uint8_t> second_module{};  // initialise: the second
  uint16_t subsong = 0;                      // play
};

class PlayerKit {
 public:
  enum Operation : uint16_t {
    kInitialise = 0,  // module, second_module; 1 when both modules load
    kStop = 1,        // every channel silent, nothing playing
    kPlay = 2,        // subsong, numbered across the first module, then the second; 1 if it starts
    kTick = 3,        // one tick of the song; nothing before play and after stop
    kPresenceTest = 6,  // 1 when an AdLib-compatible chip answers at the PC's FM base
  };

  using Args = PlayerKitArgs;

  explicit PlayerKit(pc::Pc& pc);
  PlayerKit(const PlayerKit&) = delete;
  PlayerKit& operator=(const PlayerKit&) = delete;

  // The entry point. Unknown operation numbers do nothing and answer 0.
  uint16_t Call(uint16_t operation, const Args& args = {});

 private:
  uint16_t Initialise(const Args& args);
  uint16_t Stop();
  uint16_t Play(uint16_t subsong);
  uint16_t Tick();
  uint16_t PresenceTest();

  pc::Pc& machine_;
  PortOpl opl_;
  D00Player first_;
  D00Player second_;
  D00Player* second_player_ = nullptr;  // second_, or first_ when both modules are the same
  D00Player* current_ = nullptr;        // the module that plays or played last
  bool playing_ = false;
};

}  // namespace music
