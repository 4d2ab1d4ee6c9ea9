// The music driver: finds the FM card, and plays SongModule from the timer tick.
//   music::MusicDriver music(pc);
//   if (music.MusicDetect()) music.MusicStart();   // the song plays from interrupt 1Ch
//   ...
//   music.MusicStop();                             // timer rate and vector as found, silence
// MusicStart also registers a run-time exit procedure: on a way out that skips MusicStop (a
// run-time error, for instance) it puts the timer and the vector back and stops the player.
#pragma once

#include <cstdint>
#include <span>

#include "music/player_kit.h"
#include "music/song_module.h"
#include "pc/far_ptr.h"
#include "pc/pc.h"

namespace music {

// The timer's input clock as the program counts it.
inline constexpr uint32_t kTimerInputHz = 1'193'180;
inline constexpr uint8_t kTickVector = 0x1C;

class MusicDriver {
 public:
  // `song` is SongModule except in tests.
  explicit MusicDriver(pc::Pc& pc, std::span<const uint8_t> song = SongModule);
  // Withdraws the exit procedure: it must not outlive the driver it works on.
  ~MusicDriver();
  MusicDriver(const MusicDriver&) = delete;
  MusicDriver& operator=(const MusicDriver&) = delete;

  bool MusicDetect();
  void MusicStart();
  void MusicStop();

  // Timer channel 0 at the module's speed (byte 8, ticks a second, 19..255).
  void SetTimerRate(const uint8_t* module);
  void InstallTick();
  void RemoveTick();
  // The handler of interrupt 1Ch.
  void MusicTick();

  pc::FarPtr SavedTickVector;

  // The far address under which MusicTick is known to the vector table.
  pc::FarPtr music_tick_address() const { return music_tick_address_; }
  PlayerKit& player_kit() { return kit_; }

 private:
  static void TickRoutine(void* driver);
  static void ExitRoutine(void* driver);
  void StandardRate();

  pc::Pc& pc_;
  std::span<const uint8_t> song_;
  PlayerKit kit_;
  bool installed_ = false;  // the timer runs at the song rate and 1Ch points to MusicTick
  bool started_ = false;    // initialised and not stopped yet
  bool exit_proc_added_ = false;
  pc::FarPtr music_tick_address_;
};

}  // namespace music
