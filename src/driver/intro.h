// The program: start-up checks, set-up order, the frame loop and the shutdown order.
//   pc::Machine machine(config);  ...
//   driver::Intro intro(machine);
//   int exit_code = machine.Run([&] { intro.Main(); });
#pragma once

#include <cstdint>

#include "display/palette.h"
#include "display/primitives.h"
#include "effects/logo/logo.h"
#include "effects/scroller/font.h"
#include "effects/scroller/scroller.h"
#include "effects/stars/starfield.h"
#include "music/music_driver.h"
#include "pc/machine.h"

namespace driver {

inline constexpr char kWebAddress[] = "http://velmora.example/";
inline constexpr char kProcessorMessage[] = "NO WAY without 386 processor!";
inline constexpr char kFarewellLine[] = "Visit Velmora website: http://velmora.example/";

class Intro {
 public:
  explicit Intro(pc::Machine& machine);

  // The whole program; ends by returning (exit 0) or through the run-time (Halt, RunError).
  void Main();

  // The steps of Main, public for tests and benchmarks.
  void StartUp();
  void ComposeFrame();  // one frame's drawing, up to and including the copy to video memory
  void FrameLoop();
  void ShutDown();

  bool MusicPresent = false;
  uint8_t* FrameBuffer = nullptr;

 private:
  bool KeyWaiting();

  pc::Machine& machine_;
  pc::Runtime& runtime_;
  display::Vga vga_;
  display::Palette palette_;
  stars::Starfield starfield_;
  logo::Logo logo_;
  scroller::Font font_;
  scroller::Scroller scroller_;
  music::MusicDriver music_;
};

}  // namespace driver
