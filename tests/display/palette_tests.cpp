/*
 * Checks the start-up palette that Palette programs in mode 13h and its fade to black, on a
 * headless machine driven by a virtual clock. The fixture members are built in declaration order,
 * each from the one before: the session, then Primitives on its machine, then Palette on those
 * primitives. Entries are read back through the same Primitives that wrote them, and the fade test
 * records the whole DAC at every retrace so that each pass can be checked.
 */
#include <gtest/gtest.h>

#include "display/palette.h"
#include "host/headless/session.h"

namespace {

// A mode-13h machine on the virtual clock with the start-up palette programmed.
struct PaletteFixture : ::testing::Test {
  host::HeadlessSession session{pc::MachineConfig{}};
  display::Primitives primitives{session.machine()};
  display::Palette palette{primitives};

  // The mode is set before SetupPalette because the mode switch loads the default palette, which
  // would overwrite any entries programmed earlier.
  void SetUp() override {
    primitives.SetVideoMode(0x0013);
    palette.SetupPalette();
  }
  // Reads one DAC entry back through GetPaletteEntry and packs its three 6-bit components into an
  // Rgb6, so that entries can be compared as a whole.
  pc::Rgb6 Entry(uint8_t index) {
    pc::Rgb6 c;
    primitives.GetPaletteEntry(index, c.red, c.green, c.blue);
    return c;
  }
};

TEST_F(PaletteFixture, TellingEntries) {
  struct Case {
    uint8_t index;
    pc::Rgb6 colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},   {1, {19, 30, 63}},   {2, {0, 0, 37}},     {3, {0, 0, 29}},
      {4, {0, 0, 21}},  {5, {0, 0, 0}},      {6, {63, 63, 63}},   {7, {61, 61, 62}},
      {37, {1, 1, 32}}, {38, {0, 0, 31}},    {68, {0, 0, 1}},     {69, {0, 0, 0}},
      {105, {0, 0, 0}}, {113, {63, 63, 63}}, {114, {58, 58, 58}}, {121, {23, 23, 23}},
      {125, {3, 3, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Entry(c.index), c.colour) << "index " << int(c.index);
}

// Entries 0..5 are left to TellingEntries; every other index falls into one of the two ramps or
// must still hold the default palette.
TEST_F(PaletteFixture, RampsMatchTheirFormulasAndTheRestKeepsTheDefaultPalette) {
  pc::Vga fresh;  // the mode-13h default palette as the mode switch loads it
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<uint8_t>(i);
    if (i >= 6 && i <= 105) {
      // For the blue ramp, k counts from 0 at index 6. For example, i = 37 gives k = 31, so red
      // and green are max(0, 63 - 62) = 1 and blue is 32, which is the {1, 1, 32} entry in
      // TellingEntries.
      const int k = i - 6;
      const auto rg = static_cast<uint8_t>(std::max(0, 63 - 2 * k));
      const auto b = static_cast<uint8_t>(std::max(0, 63 - k));
      EXPECT_EQ(Entry(index), (pc::Rgb6{rg, rg, b})) << i;
    } else if (i >= 113 && i <= 125) {
      // The grey ramp steps down by 5 per index, so i = 121 gives 63 - 5 * 8 = 23.
      const auto v = static_cast<uint8_t>(63 - 5 * (i - 113));
      EXPECT_EQ(Entry(index), (pc::Rgb6{v, v, v})) << i;
    } else if (i > 5) {
      EXPECT_EQ(Entry(index), fresh.dac()[index]) << i;
    }
  }
}

TEST_F(PaletteFixture, FadeStepsOneUnitPerPassAndEndsBlackWithTheScreenCleared) {
  // (0,0,1) is the smallest colour that is not black, so it shows whether one pass lowers each
  // component by a single unit.
  primitives.SetPaletteEntry(200, 0, 0, 1);
  // The picture is filled with a nonzero colour so that the clearing at the end of the fade can be
  // seen.
  std::fill_n(primitives.VideoMemory(), 64000, uint8_t{7});
  std::vector<std::array<pc::Rgb6, 256>> passes;
  // Each callback copies the whole DAC, so passes[n] holds the palette after n + 1 passes.
  session.on_retrace = [&](int64_t, const pc::Vga& v) { passes.push_back(v.dac()); };
  palette.FadeOut();

  ASSERT_EQ(passes.size(), 64u);                   // one retrace per pass
  EXPECT_EQ(passes[0][200], (pc::Rgb6{0, 0, 0}));  // (0,0,1) is black after one pass
  EXPECT_EQ(passes[61][6], (pc::Rgb6{1, 1, 1}));   // white takes 63 passes
  EXPECT_EQ(passes[62][6], (pc::Rgb6{0, 0, 0}));
  EXPECT_EQ(passes[18][1], (pc::Rgb6{0, 11, 44}));  // the trail blue loses red after 19
  EXPECT_EQ(passes[29][1], (pc::Rgb6{0, 0, 33}));   // and green after 30
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Entry(static_cast<uint8_t>(i)), (pc::Rgb6{})) << i;
  const uint8_t* video = primitives.VideoMemory();
  EXPECT_TRUE(std::all_of(video, video + 64000, [](uint8_t b) { return b == 0; }));
}

}  // namespace
