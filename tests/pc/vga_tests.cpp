/*
 * Checks the VGA model. The DAC's palette ports take and give three six-bit values per index, and
 * a mode switch clears memory and reloads the default palette. The static retrace timing stays
 * exact, also a week into PC time. The text screen scrolls at its bottom row.
 */
#include <gtest/gtest.h>

#include "pc/vga.h"

namespace {

TEST(VgaDac, IndexAdvancesAfterTheThirdAccessAndKeepsSixBits) {
  pc::Vga vga;
  vga.write_p3c8(10);
  // Six writes fill entries 10 and 11. Only six bits are kept: 0xFF becomes 63 and 0x40 becomes 0.
  for (int v : {1, 2, 3, 0xFF, 0x40, 5}) vga.write_p3c9(static_cast<uint8_t>(v));
  EXPECT_EQ(vga.dac()[10], (pc::Rgb6{1, 2, 3}));
  EXPECT_EQ(vga.dac()[11], (pc::Rgb6{63, 0, 5}));
  // Port 3C7 sets the read index, and each three reads of 3C9 give red, green and blue.
  vga.write_p3c7(11);
  EXPECT_EQ(vga.read_p3c9(), 63);
  EXPECT_EQ(vga.read_p3c9(), 0);
  EXPECT_EQ(vga.read_p3c9(), 5);
  vga.write_p3c7(10);  // a new index starts a new sequence
  EXPECT_EQ(vga.read_p3c9(), 1);
}

TEST(VgaModes, ModeSwitchClearsMemoryAndLoadsTheDefaultPalette) {
  pc::Vga vga;
  vga.SetMode(0x13);
  vga.video_memory()[123] = 9;
  vga.write_p3c8(1);
  for (int i = 0; i < 3; ++i) vga.write_p3c9(0);
  // Entry 1 was set to black above; switching mode again restores its default.
  vga.SetMode(0x13);
  EXPECT_EQ(vga.video_memory()[123], 0);
  EXPECT_EQ(vga.dac()[1], (pc::Rgb6{0, 0, 42}));
  EXPECT_EQ(vga.dac()[15], (pc::Rgb6{63, 63, 63}));
  EXPECT_EQ(vga.dac()[255], (pc::Rgb6{0, 0, 0}));
}

TEST(VgaTiming, RetraceBitFollowsTheBeam) {
  using pc::Vga;
  const pc::Nanoseconds start = Vga::RetraceStart(5);
  EXPECT_FALSE(Vga::InRetrace(start - 1));
  EXPECT_TRUE(Vga::InRetrace(start));
  const pc::Nanoseconds end = Vga::NextRetraceEdgeAfter(start);
  // Two lines of 800 pixel clocks at 25.175 MHz: 1600 / 25,175,000 s ≈ 63,555 ns.
  EXPECT_NEAR(static_cast<double>(end - start), 2 * 800 * 1e9 / 25175000, 1.0);  // 2 lines
  EXPECT_TRUE(Vga::InRetrace(end - 1));
  EXPECT_FALSE(Vga::InRetrace(end));
  EXPECT_EQ(Vga::NextRetraceEdgeAfter(end), Vga::RetraceStart(6));
  // RetracesStartedBy counts starts at or before t, and RetraceStart is numbered from 0: the start
  // of retrace 5 makes the count 6.
  EXPECT_EQ(Vga::RetracesStartedBy(start - 1), 5);
  EXPECT_EQ(Vga::RetracesStartedBy(start), 6);
}

TEST(TextScreen, LinesScrollAtTheBottom) {
  pc::TextScreen screen;
  screen.Clear(0x07);
  // Rows A to Y fill the screen down to row 24. Each later line feed scrolls one row off, so A and
  // B are gone and Z sits on row 23 after the last line feed.
  for (int row = 0; row < 26; ++row) {
    screen.Put(static_cast<char>('A' + row), 0x1F);
    screen.Put('\r', 0x1F);
    screen.Put('\n', 0x1F);
  }
  EXPECT_EQ(screen.CharAt(0, 0), 'C');
  EXPECT_EQ(screen.CharAt(23, 0), 'Z');
  EXPECT_EQ(screen.cursor_row, 24);
}

}  // namespace

namespace {

TEST(VgaTiming, StaysExactForDaysOfPcTime) {
  using pc::Vga;
  // A week of frames: the edges keep their order and spacing, with no overflow on the way.
  const int64_t k = 70 * 3600 * 24 * 7;
  const pc::Nanoseconds start = Vga::RetraceStart(k);
  EXPECT_TRUE(Vga::InRetrace(start));
  EXPECT_FALSE(Vga::InRetrace(start - 1));
  EXPECT_EQ(Vga::RetracesStartedBy(start), k + 1);
  // The edge after a start is that retrace's end, and the edge after that is the next start.
  EXPECT_EQ(Vga::NextRetraceEdgeAfter(Vga::NextRetraceEdgeAfter(start)), Vga::RetraceStart(k + 1));
}

}  // namespace
