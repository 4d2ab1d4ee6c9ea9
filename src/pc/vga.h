// The VGA card: modes 03h and 13h, the DAC, input status register 1, video memory.
//
//   port  dir  what
//   3C7h  W    DAC read index: the next three reads of 3C9h return red, green, blue
//   3C8h  W    DAC write index: the next three writes of 3C9h set red, green, blue
//   3C9h  R/W  DAC data; the index advances after the third access (components are 6 bits)
//   3DAh  R    input status register 1: bit 3 = vertical retrace, bit 0 = display disabled
//
// Timing of mode 13h (and 03h at 720 dots is not modelled: the show only runs in 13h):
// 25.175 MHz dot clock, 800 dots a line, 449 lines a frame (70.086 Hz); the vertical
// retrace pulse starts at line 412 and lasts 2 lines.
#pragma once

#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

struct Rgb6 {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The 80x25 colour text screen at B800h with the BIOS cursor.
struct TextScreen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  std::array<uint16_t, kColumns * kRows> cells{};  // character in the low byte, attribute high
  int cursor_row = 0;
  int cursor_column = 0;

  void Clear(uint8_t attribute);
  void Put(char c, uint8_t attribute);  // at the cursor, with line feed / carriage return
  uint8_t AttributeAtCursor() const;
  char CharAt(int row, int column) const;
};

class Vga {
 public:
  static constexpr int64_t kDotClockHz = 25'175'000;
  static constexpr int64_t kDotsPerLine = 800;
  static constexpr int64_t kLinesPerFrame = 449;
  static constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;  // 359,200
  static constexpr int64_t kRetraceStartLine = 412;
  static constexpr int64_t kRetraceLines = 2;
  static constexpr uint32_t kVideoMemoryBytes = 65536;

  Vga();

  // BIOS video service 00h: sets the mode, clears the screen, loads the mode's default palette.
  void SetMode(uint8_t mode);
  uint8_t mode() const { return mode_; }

  void write_p3c7(uint8_t index);
  void write_p3c8(uint8_t index);
  void write_p3c9(uint8_t value);
  uint8_t read_p3c9();
  uint8_t read_p3da(Nanoseconds now) const;

  uint8_t* video_memory() { return video_memory_.data(); }
  const uint8_t* video_memory() const { return video_memory_.data(); }
  const std::array<Rgb6, 256>& dac() const { return dac_; }
  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }

  // Timing. Retrace k (k = 0, 1, ...) starts at dot k * kDotsPerFrame + 412 * 800.
  static bool InRetrace(Nanoseconds t);
  static Nanoseconds RetraceStart(int64_t k);
  // How many retraces have started at or before t.
  static int64_t RetracesStartedBy(Nanoseconds t);
  // The first moment after t at which the retrace bit changes.
  static Nanoseconds NextRetraceEdgeAfter(Nanoseconds t);

  // The colours as the monitor shows them: 0xFFRRGGBB with 6-bit components widened by
  // round(v * 255 / 63).
  static uint32_t ToArgb(Rgb6 c);
  static std::array<uint32_t, 256> ToArgbPalette(const std::array<Rgb6, 256>& dac);
  // A 6-bit DAC component as 8 bits: round(v * 255 / 63) (no value falls on a half).
  static constexpr uint8_t Widen(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

 private:
  void LoadDefaultPalette();

  uint8_t mode_ = 0x03;
  std::array<uint8_t, kVideoMemoryBytes> video_memory_{};
  std::array<Rgb6, 256> dac_{};
  uint8_t dac_read_index_ = 0;
  uint8_t dac_write_index_ = 0;
  uint8_t dac_read_component_ = 0;
  uint8_t dac_write_component_ = 0;
  std::array<uint8_t, 3> dac_latch_{};
  TextScreen text_;
};

}  // namespace pc
