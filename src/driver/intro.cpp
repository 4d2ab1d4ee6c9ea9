#include "driver/intro.h"

#include <cstring>

namespace driver {

Intro::Intro(pc::Pc& pc)
    : pc_(pc),
      runtime_(pc.runtime()),
      primitives_(pc),
      palette_(primitives_),
      starfield_(runtime_),
      font_(runtime_),
      scroller_(runtime_, font_),
      music_(pc) {}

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
  // Back to front: stars, the logo trail, the scroller strip. The starfield's move, draw and
  // age run as one walk over the stars. From the last picture, the logo's older poses are there
  // already, one colour younger, so the stars go behind them and only the newest is drawn.
  if (display::kVectorUnit && picture_kept_) {
    logo_.AgeTrail(FrameBuffer, under_strip_.data(), scroller::Scroller::kScreenRow,
                   scroller::Scroller::kStripRows);
    starfield_.FlyStarsBehind(FrameBuffer, logo::kTrailLength);
    logo_.DrawLogo(FrameBuffer, true);
  } else {
    display::ClearBuffer(FrameBuffer);
    starfield_.FlyStars(FrameBuffer);
    logo_.DrawLogo(FrameBuffer);
  }
  if constexpr (display::kVectorUnit) {
    // Only the strip's rows that the next frame ages are kept.
    constexpr int kFirst = scroller::Scroller::kScreenRow;
    constexpr int kEnd = kFirst + scroller::Scroller::kStripRows;
    const logo::Logo::Rows aged = logo_.AgedRows();
    const int first = aged.top > kFirst ? aged.top : kFirst;
    const int end = aged.bottom + 1 < kEnd ? aged.bottom + 1 : kEnd;
    if (end > first) {
      std::memcpy(under_strip_.data() + (first - kFirst) * display::ScreenWidth,
                  FrameBuffer + first * display::ScreenWidth,
                  static_cast<size_t>((end - first) * display::ScreenWidth));
    }
    picture_kept_ = true;
  }
  scroller_.UpdateScroller(FrameBuffer);
  display::CopyDwords(FrameBuffer, primitives_.VideoMemory(), 16000);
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
