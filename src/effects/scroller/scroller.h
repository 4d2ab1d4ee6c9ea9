// The one-line text scroller on screen rows 172..188, in front of the stars and the logo.
//   scroller::Scroller scroller(runtime, font);   // after font.LoadFont()
//   scroller.InitScroller();
//   scroller.AddBand(bands);                 // once: the rows it draws over last
//   scroller.UpdateScroller(frame_buffer);   // every frame, after the logo, before the copy
//   scroller.FreeScroller();       // at shutdown, before font.FreeFont()
#pragma once

#include <cstdint>
#include <string_view>

#include "display/overlay_bands.h"
#include "effects/scroller/font.h"
#include "effects/scroller/scroll_text.h"
#include "pc/runtime_services.h"

namespace scroller {

// Copies count bytes in ascending order; a source byte equal to key leaves its destination byte.
void BlitTransparent(const uint8_t* source, uint8_t* destination, uint16_t count, uint8_t key);

class Scroller {
 public:
  // The strip: 17 rows of 338 bytes in a 340 x 17 block. Columns 0..319 are the visible window,
  // 320..335 the hidden character cell, 336..337 stay 0 and feed blanks in from the right.
  static constexpr int kStripRows = 17;
  static constexpr int kStripStride = 338;
  static constexpr uint32_t kStripBlockBytes = 340 * 17;  // 5,780
  static constexpr int kVisibleColumns = 320;
  static constexpr int kCellColumn = 320;
  static constexpr int kScreenRow = 172;   // strip row 0 on the screen
  static constexpr int kShiftDwords = 84;  // 336 bytes, 2 pixels a frame
  static constexpr uint8_t kCharacterFrames = 10;
  static constexpr uint8_t kNarrowMarkTimer = 3;  // ". , : /" take 7 frames instead of 10
  static constexpr uint8_t kMarkColour = 113;

  Scroller(pc::RuntimeServices& runtime, const Font& font)
      : Scroller(runtime, font, std::string_view(ScrollText, kScrollTextLength)) {}
  // Scrolls text instead of ScrollText (characters 1..text.size()); text must outlive it.
  Scroller(pc::RuntimeServices& runtime, const Font& font, std::string_view text)
      : runtime_(runtime), font_(font), text_(text) {}

  // The strip's rows, drawn over everything else: one band of the picture's.
  void AddBand(display::OverlayBands& bands) const { bands.Add(kScreenRow, kStripRows); }

  void InitScroller();
  void UpdateScroller(uint8_t* frame);  // frame: the 320 x 200 picture it draws into
  void FreeScroller();
  void PutNextChar();

  uint8_t* ScrollBuffer = nullptr;
  int16_t ScrollPosition = 1;  // number of the next character, 1-based
  uint8_t ScrollTimer = 0;     // frames since the last character

 private:
  // Draws a punctuation mark into the cell; false when c is not one.
  bool DrawMark(char c);

  pc::RuntimeServices& runtime_;
  const Font& font_;
  std::string_view text_;
};

}  // namespace scroller
