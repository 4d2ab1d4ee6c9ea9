// The program: start-up checks, set-up order, the frame loop and the shutdown order.
//   driver::Intro intro(pc);   // pc: the emulated machine, or the real PC under DOS
//   intro.Main();              // returns after the farewell line, for exit code 0
#pragma once

#include <cstdint>

#include "display/overlay_bands.h"
#include "display/palette.h"
#include "display/primitives.h"
#include "display/vector_unit.h"
#include "effects/logo/logo.h"
#include "effects/scroller/font.h"
#include "effects/scroller/scroller.h"
#include "effects/stars/starfield.h"
#include "music/music_driver.h"
#include "pc/pc.h"

namespace driver {

inline constexpr char kWebAddress[] = "http://velmora.example/";
inline constexpr char kProcessorMessage[] = "NO WAY without 386 processor!";
inline constexpr char kFarewellLine[] = "Visit Velmora website: http://velmora.example/";

class Intro {
 public:
  explicit Intro(pc::Pc& pc);

  // The whole program; ends by returning (exit 0) or through the run-time (Halt, RunError).
  void Main();

  // The steps of Main, public for tests and benchmarks.
  void StartUp();
  void ComposeFrame();  // one frame's drawing, up to and including the copy to video memory
  // The next frame is drawn from a cleared picture, as the first one after StartUp is; for
  // whoever has written into FrameBuffer since the last frame.
  void ForgetPicture() { picture_kept_ = false; }
  void FrameLoop();
  void ShutDown();

  bool MusicPresent = false;
  uint8_t* FrameBuffer = nullptr;

  // For benchmarks that replay a frame's stores.
  const stars::Starfield& starfield() const { return starfield_; }
  const logo::Logo& logo() const { return logo_; }

 private:
  bool KeyWaiting();

  pc::Pc& pc_;
  pc::RuntimeServices& runtime_;
  display::Primitives primitives_;
  display::Palette palette_;
  stars::Starfield starfield_;
  logo::Logo logo_;
  scroller::Font font_;
  scroller::Scroller scroller_;
  music::MusicDriver music_;

  uint8_t StartPicture();
  void KeepUnderBands();

  // The rows effects draw over last (the scroller's strip), and whether the next frame starts
  // from the picture in FrameBuffer.
  display::OverlayBands bands_;
  bool picture_kept_ = false;
};

}  // namespace driver
