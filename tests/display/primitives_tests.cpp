/*
 * Checks the display primitives one at a time: packing two pixels into one word, clearing the
 * picture, copying in dwords, writing and reading back palette entries, and waiting for the
 * vertical retrace on the virtual clock.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "display/primitives.h"
#include "host/headless/session.h"

namespace {

TEST(DoublePixel, PutsTheColourInBothBytes) {
  EXPECT_EQ(display::DoublePixel(0), 0);
  // 6 in both bytes is 6 * 256 + 6 = 1542.
  EXPECT_EQ(display::DoublePixel(6), 1542);
  EXPECT_EQ(display::DoublePixel(255), 0xFFFF);
  uint8_t two[2] = {};
  display::StoreDoublePixel(two, 0x1234);
  EXPECT_EQ(two[0], 0x34);  // low byte first: the left pixel
  EXPECT_EQ(two[1], 0x12);
}

TEST(ClearBuffer, ClearsThePictureAndKeepsTheSpareByte) {
  // The buffer is longer than the 64000-byte picture, and only the picture may be cleared; the
  // byte after it keeps its 0xAA filler.
  std::vector<uint8_t> frame(display::kFrameBufferBytes, 0xAA);
  display::ClearBuffer(frame.data());
  EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + 64000, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(frame[64000], 0xAA);
}

TEST(CopyDwords, CopiesAscendingSoAnOverlapBySourceAboveActsAsAMove) {
  struct Case {
    uint16_t count;
  };
  for (const Case c : {Case{0}, Case{1}, Case{84}}) {
    std::vector<uint8_t> row(400);
    // The uint8_t values wrap after 255, but any 256 bytes in a row are distinct, so a shift of
    // two bytes shows up.
    std::iota(row.begin(), row.end(), uint8_t{1});
    const std::vector<uint8_t> before = row;
    // The first argument is the source and the second is the destination, and the source lies two
    // bytes above the destination. With count 84, bytes 0..335 take the values from 2..337, and a
    // count of 0 leaves the row unchanged.
    display::CopyDwords(row.data() + 2, row.data(), c.count);
    const size_t n = 4u * c.count;
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(row[i], before[i + 2]) << i;
    // Past the copied words, even the two bytes the source covered keep their old values.
    for (size_t i = n; i < row.size(); ++i) EXPECT_EQ(row[i], before[i]) << i;
  }
}

TEST(VgaPrimitives, PaletteEntriesReadBackAsWritten) {
  host::HeadlessSession session{pc::MachineConfig{}};
  display::Primitives primitives(session.machine());
  primitives.SetVideoMode(0x13);
  for (int i = 0; i < 256; ++i) {
    // i % 64 keeps the values within the 6-bit range 0..63, and the three channels get different
    // values so that a swapped channel would be caught.
    const auto c = static_cast<uint8_t>(i % 64);
    primitives.SetPaletteEntry(static_cast<uint8_t>(i), c, static_cast<uint8_t>(63 - c),
                               static_cast<uint8_t>(c / 2));
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t r, g, b;
    primitives.GetPaletteEntry(static_cast<uint8_t>(i), r, g, b);
    const auto c = static_cast<uint8_t>(i % 64);
    EXPECT_EQ(r, c);
    EXPECT_EQ(g, 63 - c);
    EXPECT_EQ(b, c / 2);
  }
}

// Times on the clock are in nanoseconds. The first wait from time 0 ends exactly when retrace 0
// begins.
TEST(VgaPrimitives, WaitRetraceReturnsAtRetraceStartsOneRefreshApart) {
  host::HeadlessSession session{pc::MachineConfig{}};
  display::Primitives primitives(session.machine());
  auto& clock = session.clock();
  primitives.WaitRetrace();
  EXPECT_EQ(clock.Now(), pc::Vga::RetraceStart(0));
  primitives.WaitRetrace();  // called during that retrace: waits for the next one
  EXPECT_EQ(clock.Now(), pc::Vga::RetraceStart(1));
  // 20,000 ns after retrace 1 begins is still inside that retrace, so the next wait must skip on
  // to retrace 2.
  clock.SleepUntil(pc::Vga::RetraceStart(1) + 20'000);  // still inside the 2-line pulse
  primitives.WaitRetrace();
  EXPECT_EQ(clock.Now(), pc::Vga::RetraceStart(2));
  // 70.086 Hz: 359,200 dots of 25.175 MHz.
  const double period =
      static_cast<double>(pc::Vga::RetraceStart(1000) - pc::Vga::RetraceStart(0)) / 1000;
  // 1e9 * 359200 / 25175000 is about 14,268,123 ns per refresh. Averaging over 1000 refreshes lets
  // a 1 ns tolerance catch drift in rounding.
  EXPECT_NEAR(period, 1e9 * 359200 / 25175000, 1.0);
}

}  // namespace
