// The scroller's bitmap font: the FontBlob unpacked into one heap block per glyph.
//   scroller::Font font(runtime);
//   font.LoadFont();                                  // once, at set-up
//   font.DrawGlyph(320, 0, 'A', strip, 338);          // transparent, shade p as colour 113 + p
//   font.FreeFont();                                  // at shutdown
#pragma once

#include <array>
#include <cstdint>

#include "pc/runtime_services.h"

namespace scroller {

// One GlyphTable entry; an empty entry is 0 x 0 and holds no storage.
struct Glyph {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t allocated = 0;
  uint8_t* pixels = nullptr;  // width x height shade values, row by row
};

class Font {
 public:
  static constexpr uint8_t kFirstCode = 32;  // space
  static constexpr uint8_t kLastCode = 93;   // ']'
  static constexpr int kGlyphCount = kLastCode - kFirstCode + 1;
  // Shade p (1 lightest .. 8 darkest) is drawn in colour p + kShadeBase, on the grey ramp.
  static constexpr uint8_t kShadeBase = 113;

  explicit Font(pc::RuntimeServices& runtime) : runtime_(runtime) {}

  void LoadFont();
  void FreeFont();
  // No clipping: the caller keeps the whole glyph cell inside the destination image.
  void DrawGlyph(int16_t x, int16_t y, uint8_t code, uint8_t* destination, uint16_t stride) const;

  // The entry of a code from kFirstCode to kLastCode.
  Glyph& Entry(uint8_t code) { return GlyphTable[code - kFirstCode]; }
  const Glyph& Entry(uint8_t code) const { return GlyphTable[code - kFirstCode]; }

  // Indexed by code - kFirstCode.
  std::array<Glyph, kGlyphCount> GlyphTable{};

 private:
  static bool InTable(uint8_t code) { return code >= kFirstCode && code <= kLastCode; }

  pc::RuntimeServices& runtime_;
};

}  // namespace scroller
