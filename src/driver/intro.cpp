#include "driver/intro.h"

namespace driver {

Intro::Intro(pc::Pc& pc)
    : pc_(pc),
      runtime_(pc.runtime()),
      primitives_(pc),
      palette_(primitives_),
      starfield_(runtime_),
      font_(runtime_),
      scroller_(runtime_, font_),
      music_(pc) {
  scroller_.AddBand(bands_);
}

bool Intro::KeyWaiting() { return pc_.BiosKeystrokeWaiting(); }

void Intro::Main() {
  if (runtime_.Processor() != pc::ProcessorClass::k386) {
    runtime_.WriteLine(kProcessorMessage);
    runtime_.Halt(1);
  }
  // The song starts before anything else is set up, so it already plays during set-up.
  MusicPresent = music_.MusicDetect();
  if (MusicPresent) music_.MusicStart();
  StartUp();
  FrameLoop();
  ShutDown();
}

void Intro::StartUp() {
  FrameBuffer = runtime_.GetMem(display::kFrameBufferBytes);
  picture_kept_ = false;
  primitives_.SetVideoMode(0x0013);
  palette_.SetupPalette();
  logo_.BuildTables();
  starfield_.InitStars();
  logo_.ScaleLogo();
  logo_.PrimeTrail();
  font_.LoadFont();
  display::ClearBuffer(FrameBuffer);
  scroller_.InitScroller();
}

void Intro::ComposeFrame() {
  // Back to front: stars, the logo trail, the bands drawn over last (the scroller's strip),
  // then the copy to video memory.
  const uint8_t trail_colours = StartPicture();
  starfield_.FlyStars(FrameBuffer, trail_colours);
  logo_.DrawLogo(FrameBuffer, trail_colours != 0);
  KeepUnderBands();
  scroller_.UpdateScroller(FrameBuffer);
  display::CopyDwords(FrameBuffer, primitives_.VideoMemory(), 16000);
}

// The picture a frame is drawn on: a cleared one; or, with a vector unit, the last one with its
// older logo poses aged in place (each one colour older, as the trail moves on) and all else
// cleared, so that the stars go behind those poses and only the newest pose is drawn. It costs
// the ageing of a few rows instead of clearing 64,000 bytes and drawing four poses again. The
// answer: the trail's colours the picture already holds, in front of the stars (0: none).
uint8_t Intro::StartPicture() {
  if (!display::kVectorUnit || !picture_kept_) {
    display::ClearBuffer(FrameBuffer);
    return 0;
  }
  logo_.AgeTrail(FrameBuffer, bands_);
  return logo::kTrailLength;
}

// Where the next frame starts from this picture, the rows of it that the bands are about to
// cover and the next ageing reads are kept.
void Intro::KeepUnderBands() {
  if constexpr (display::kVectorUnit) {
    const logo::Logo::Rows aged = logo_.AgedRows();
    bands_.Keep(FrameBuffer, aged.top, aged.bottom);
    picture_kept_ = true;
  }
}

void Intro::FrameLoop() {
  // The key test comes last, so at least one frame is always composed and shown.
  do {
    ComposeFrame();
    primitives_.WaitRetrace();
  } while (!KeyWaiting());
}

void Intro::ShutDown() {
  scroller_.FreeScroller();
  font_.FreeFont();
  runtime_.FreeMem(starfield_.StarFieldBlock(), stars::kStarFieldBytes);
  // The key that ended the loop is consumed, so it does not reach the shell; any others stay.
  if (KeyWaiting()) primitives_.ReadKeyExtended();
  palette_.FadeOut();
  runtime_.FreeMem(FrameBuffer, display::kFrameBufferBytes);
  FrameBuffer = nullptr;
  picture_kept_ = false;
  if (MusicPresent) music_.MusicStop();
  primitives_.SetVideoMode(0x0003);
  runtime_.WriteLine(kFarewellLine);
}

}  // namespace driver
