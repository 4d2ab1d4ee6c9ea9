#include "driver/intro.h"

namespace driver {

Intro::Intro(pc::Machine& machine)
    : machine_(machine),
      runtime_(machine.runtime()),
      vga_(machine),
      palette_(vga_),
      starfield_(runtime_) {}

bool Intro::KeyWaiting() { return machine_.BiosKeystrokeWaiting(); }

void Intro::Main() {
  if (runtime_.Processor() != pc::ProcessorClass::k386) {
    runtime_.WriteLine(kProcessorMessage);
    runtime_.Halt(1);
  }
  StartUp();
  FrameLoop();
  ShutDown();
}

void Intro::StartUp() {
  FrameBuffer = runtime_.GetMem(display::kFrameBufferBytes);
  vga_.SetVideoMode(0x0013);
  palette_.SetupPalette();
  starfield_.InitStars();
  display::ClearBuffer(FrameBuffer);
}

void Intro::ComposeFrame() {
  // Back to front: stars, the logo trail, the scroller strip.
  display::ClearBuffer(FrameBuffer);
  starfield_.MoveStars();
  starfield_.DrawStars(FrameBuffer);
  starfield_.AgeStars();
  display::CopyDwords(FrameBuffer, vga_.VideoMemory(), 16000);
}

void Intro::FrameLoop() {
  // The key test comes last, so at least one frame is always composed and shown.
  do {
    ComposeFrame();
    vga_.WaitRetrace();
  } while (!KeyWaiting());
}

void Intro::ShutDown() {
  runtime_.FreeMem(starfield_.StarFieldBlock(), stars::kStarFieldBytes);
  // The key that ended the loop is consumed, so it does not reach the shell; any others stay.
  if (KeyWaiting()) vga_.ReadKeyExtended();
  palette_.FadeOut();
  runtime_.FreeMem(FrameBuffer, display::kFrameBufferBytes);
  FrameBuffer = nullptr;
  vga_.SetVideoMode(0x0003);
  runtime_.WriteLine(kFarewellLine);
}

}  // namespace driver
