#include "display/palette.h"

namespace display {

namespace {

struct TrailColour {
  uint8_t red, green, blue;
};
constexpr TrailColour kTrail[5] = {{19, 30, 63}, {0, 0, 37}, {0, 0, 29}, {0, 0, 21}, {0, 0, 0}};

}  // namespace

void Palette::SetupPalette() {
  primitives_.SetPaletteEntry(0, 0, 0, 0);
  for (uint8_t i = 1; i <= 5; ++i) {
    const TrailColour& c = kTrail[i - 1];
    primitives_.SetPaletteEntry(i, c.red, c.green, c.blue);
  }
  // Stars: white at depth 1, red and green fall twice as fast as blue, black from depth 64.
  int a = 63;
  int b = 63;
  for (int index = 6; index <= 105; ++index) {
    primitives_.SetPaletteEntry(static_cast<uint8_t>(index), static_cast<uint8_t>(a),
                                static_cast<uint8_t>(a), static_cast<uint8_t>(b));
    a = a - 2 < 0 ? 0 : a - 2;
    b = b - 1 < 0 ? 0 : b - 1;
  }
  for (int index = 113; index <= 125; ++index) {
    const auto v = static_cast<uint8_t>(63 - 5 * (index - 113));
    primitives_.SetPaletteEntry(static_cast<uint8_t>(index), v, v, v);
  }
}

void Palette::FadeOut() {
  // One unit off every component per pass: dim components die first, so colours drift towards
  // their strongest component as they darken.
  for (int pass = 0; pass < kFadeRetraces; ++pass) {
    for (int index = 0; index <= 255; ++index) {
      uint8_t red, green, blue;
      primitives_.GetPaletteEntry(static_cast<uint8_t>(index), red, green, blue);
      if (red > 0) --red;
      if (green > 0) --green;
      if (blue > 0) --blue;
      primitives_.SetPaletteEntry(static_cast<uint8_t>(index), red, green, blue);
    }
    primitives_.WaitRetrace();
  }
  ClearBuffer(primitives_.VideoMemory());
}

}  // namespace display
