/*
 * Models the VGA card's state: the text screen with its cursor, the 256-entry DAC reached through
 * ports 3C7h, 3C8h and 3C9h, and input status register 1. The retrace bit is computed from the
 * given time alone: nanoseconds are turned into dot-clock ticks and back, so every timing query is
 * a pure function of its argument. SetMode resets video memory, text screen, palette and both DAC
 * component counters together.
 */
#include "pc/vga.h"

#include <cstddef>

#include "pc/default_palette.h"

namespace pc {

namespace {

// Retrace runs from dot 412 * 800 = 329,600 to 331,200 of each 359,200-dot frame.
constexpr int64_t kRetraceStartDot = Vga::kRetraceStartLine * Vga::kDotsPerLine;
constexpr int64_t kRetraceEndDot = kRetraceStartDot + Vga::kRetraceLines * Vga::kDotsPerLine;

// Dot clock ticks elapsed by time t, and the first nanosecond at which dot d has been reached.
int64_t DotsAt(Nanoseconds t) { return MulDiv(t, Vga::kDotClockHz, kSecond); }
Nanoseconds TimeOfDot(int64_t d) {
  // The 128-bit product keeps d * kSecond from overflowing int64, and the division rounds up so
  // the time returned is never before dot d.
  const __int128 scaled = static_cast<__int128>(d) * kSecond;
  return static_cast<Nanoseconds>((scaled + Vga::kDotClockHz - 1) / Vga::kDotClockHz);
}

}  // namespace

void TextScreen::Clear(uint8_t attribute) {
  cells.fill(static_cast<uint16_t>((attribute << 8) | ' '));
  cursor_row = 0;
  cursor_column = 0;
}

void TextScreen::Put(char c, uint8_t attribute) {
  if (c == '\r') {
    cursor_column = 0;
  } else if (c == '\n') {
    // A line feed keeps the column; only a carriage return sets it back to 0.
    ++cursor_row;
  } else {
    cells[static_cast<size_t>(cursor_row * kColumns + cursor_column)] =
        static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c));
    // Writing column 79 wraps the cursor to the start of the next row, which may scroll.
    if (++cursor_column == kColumns) {
      cursor_column = 0;
      ++cursor_row;
    }
  }
  if (cursor_row == kRows) {  // scroll up one line, the new line blank in the same attribute
    for (size_t i = 0; i < static_cast<size_t>((kRows - 1) * kColumns); ++i) {
      cells[i] = cells[i + kColumns];
    }
    for (size_t i = (kRows - 1) * kColumns; i < cells.size(); ++i) {
      cells[i] = static_cast<uint16_t>((attribute << 8) | ' ');
    }
    cursor_row = kRows - 1;
  }
}

uint8_t TextScreen::AttributeAtCursor() const {
  return static_cast<uint8_t>(cells[static_cast<size_t>(cursor_row * kColumns + cursor_column)] >>
                              8);
}

char TextScreen::CharAt(int row, int column) const {
  return static_cast<char>(cells[static_cast<size_t>(row * kColumns + column)] & 0xFF);
}

Vga::Vga() {
  LoadDefaultPalette();
  text_.Clear(0x07);
}

void Vga::SetMode(uint8_t mode) {
  mode_ = mode;
  video_memory_.fill(0);
  text_.Clear(0x07);
  LoadDefaultPalette();
  // Only the component counters are reset, so a half-written triple is not completed after the
  // mode change; the indices keep their values.
  dac_read_component_ = 0;
  dac_write_component_ = 0;
}

void Vga::LoadDefaultPalette() {
  for (size_t i = 0; i < dac_.size(); ++i) {
    dac_[i] = {kMode13DefaultPalette[i][0], kMode13DefaultPalette[i][1],
               kMode13DefaultPalette[i][2]};
  }
}

void Vga::write_p3c7(uint8_t index) {
  dac_read_index_ = index;
  dac_read_component_ = 0;
}

void Vga::write_p3c8(uint8_t index) {
  dac_write_index_ = index;
  dac_write_component_ = 0;
}

void Vga::write_p3c9(uint8_t value) {
  // The DAC keeps 6 bits; the entry is taken over once all three components are in.
  dac_latch_[dac_write_component_] = static_cast<uint8_t>(value & 0x3F);
  // Example: index 5, then writes 63, 0, 0 set dac_[5] to {63, 0, 0} and leave the index at 6;
  // being uint8_t, index 255 wraps to 0.
  if (++dac_write_component_ == 3) {
    dac_[dac_write_index_] = {dac_latch_[0], dac_latch_[1], dac_latch_[2]};
    dac_write_component_ = 0;
    ++dac_write_index_;
  }
}

uint8_t Vga::read_p3c9() {
  const Rgb6& entry = dac_[dac_read_index_];
  const uint8_t value = dac_read_component_ == 0   ? entry.red
                        : dac_read_component_ == 1 ? entry.green
                                                   : entry.blue;
  if (++dac_read_component_ == 3) {
    dac_read_component_ = 0;
    ++dac_read_index_;
  }
  return value;
}

uint8_t Vga::read_p3da(Nanoseconds now) const {
  // Bit 3 during the vertical retrace; bit 0 (display disabled) is set with it.
  return InRetrace(now) ? 0x09 : 0x00;
}

bool Vga::InRetrace(Nanoseconds t) {
  // The bit is set for 1,600 dots, two lines or about 63.6 microseconds per frame.
  const int64_t in_frame = DotsAt(t) % kDotsPerFrame;
  return in_frame >= kRetraceStartDot && in_frame < kRetraceEndDot;
}

Nanoseconds Vga::RetraceStart(int64_t k) { return TimeOfDot(k * kDotsPerFrame + kRetraceStartDot); }

int64_t Vga::RetracesStartedBy(Nanoseconds t) {
  const int64_t dots = DotsAt(t);
  // At exactly dot 329,600 this gives 1: a retrace starting at t counts.
  if (dots < kRetraceStartDot) return 0;
  return (dots - kRetraceStartDot) / kDotsPerFrame + 1;
}

Nanoseconds Vga::NextRetraceEdgeAfter(Nanoseconds t) {
  const int64_t dots = DotsAt(t);
  const int64_t frame = dots / kDotsPerFrame;
  const int64_t in_frame = dots % kDotsPerFrame;
  int64_t edge;
  // Before the pulse the next edge is its start, inside it its end, after it the next frame's
  // start.
  if (in_frame < kRetraceStartDot) {
    edge = frame * kDotsPerFrame + kRetraceStartDot;
  } else if (in_frame < kRetraceEndDot) {
    edge = frame * kDotsPerFrame + kRetraceEndDot;
  } else {
    edge = (frame + 1) * kDotsPerFrame + kRetraceStartDot;
  }
  return TimeOfDot(edge);
}

uint32_t Vga::ToArgb(Rgb6 c) {
  // Example: Widen(63) = (16065 + 31) / 63 = 255, Widen(32) = 8191 / 63 = 130.
  return 0xFF000000u | (uint32_t{Widen(c.red)} << 16) | (uint32_t{Widen(c.green)} << 8) |
         Widen(c.blue);
}

std::array<uint32_t, 256> Vga::ToArgbPalette(const std::array<Rgb6, 256>& dac) {
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = ToArgb(dac[i]);
  return colours;
}

}  // namespace pc
