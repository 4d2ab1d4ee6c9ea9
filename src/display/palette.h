// The palette every effect draws with, and the closing fade to black.
//   display::Palette palette(primitives);  palette.SetupPalette();  ...  palette.FadeOut();
//
//   index    drawn by                       colour (6-bit)
//   0        background, transparent        0,0,0
//   1..5     logo trail, newest to oldest   19,30,63  0,0,37  0,0,29  0,0,21  0,0,0
//   6..105   stars, depth + 5               ramp from white to blue to black
//   113      scroller marks                 63,63,63
//   114..125 glyph shades 1..8 and beyond   grey 58 down to 3 in steps of 5
#pragma once

#include <cstdint>

#include "display/primitives.h"

namespace display {

class Palette {
 public:
  explicit Palette(Primitives& primitives) : primitives_(primitives) {}

  // The fade's passes, one a retrace: 63 reach black, the last writes it again.
  static constexpr int kFadeRetraces = 64;

  void SetupPalette();
  void FadeOut();

 private:
  Primitives& primitives_;
};

}  // namespace display
