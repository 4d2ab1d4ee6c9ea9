#include "effects/scroller/scroller.h"

#include <array>
#include <cstring>

#include "display/primitives.h"

namespace scroller {

namespace {

// A horizontal run of mark pixels: strip row, first and last cell column.
struct MarkRun {
  uint8_t row;
  uint8_t first;
  uint8_t last;
};

struct MarkPattern {
  char mark;
  bool narrow;  // advances 14 pixels instead of 20
  uint8_t run_count;
  std::array<MarkRun, 10> runs;
};

// The marks have no glyphs; these few pixels in pure white stand in for them.
constexpr std::array<MarkPattern, 5> kMarkPatterns = {{
    {'.', true, 2, {{{14, 10, 10}, {15, 9, 10}}}},
    {',', true, 4, {{{13, 11, 11}, {14, 10, 11}, {15, 9, 10}, {16, 9, 9}}}},
    {':', true, 4, {{{5, 4, 4}, {6, 3, 4}, {11, 4, 4}, {12, 3, 4}}}},
    {'-', false, 1, {{{8, 5, 8}}}},
    {'/',
     true,
     10,
     {{{5, 9, 10},
       {6, 8, 9},
       {7, 7, 8},
       {8, 6, 7},
       {9, 5, 6},
       {10, 4, 5},
       {11, 3, 4},
       {12, 2, 3},
       {13, 1, 2},
       {14, 0, 1}}}},
}};

}  // namespace

void Scroller::InitScroller() {
  ScrollBuffer = runtime_.GetMem(kStripBlockBytes);
  std::memset(ScrollBuffer, 0, kStripBlockBytes);
  ScrollPosition = 1;
  ScrollTimer = 0;
}

void Scroller::UpdateScroller(uint8_t* frame) {
  ++ScrollTimer;
  if (ScrollTimer >= kCharacterFrames) PutNextChar();

  for (int r = 0; r < kStripRows; ++r) {
    BlitTransparent(ScrollBuffer + r * kStripStride,
                    frame + (kScreenRow + r) * display::ScreenWidth, kVisibleColumns, 0);
  }
  // In place, two bytes down: the ascending 32-bit copy reads every byte before overwriting it.
  for (int r = 0; r < kStripRows; ++r) {
    uint8_t* row = ScrollBuffer + r * kStripStride;
    display::CopyDwords(row + 2, row, kShiftDwords);
  }
}

void Scroller::FreeScroller() {
  runtime_.FreeMem(ScrollBuffer, kStripBlockBytes);
  ScrollBuffer = nullptr;
}

void Scroller::PutNextChar() {
  ScrollTimer = 0;
  const char c = text_[static_cast<size_t>(ScrollPosition - 1)];
  if (!DrawMark(c)) {
    font_.DrawGlyph(kCellColumn, 0, static_cast<uint8_t>(c), ScrollBuffer, kStripStride);
  }
  ++ScrollPosition;
  if (ScrollPosition > static_cast<int16_t>(text_.size())) ScrollPosition = 1;
}

bool Scroller::DrawMark(char c) {
  for (const MarkPattern& pattern : kMarkPatterns) {
    if (pattern.mark != c) continue;
    for (int i = 0; i < pattern.run_count; ++i) {
      const MarkRun& run = pattern.runs[static_cast<size_t>(i)];
      uint8_t* row = ScrollBuffer + run.row * kStripStride + kCellColumn;
      for (int k = run.first; k <= run.last; ++k) row[k] = kMarkColour;
    }
    if (pattern.narrow) ScrollTimer = kNarrowMarkTimer;
    return true;
  }
  return false;
}

}  // namespace scroller
