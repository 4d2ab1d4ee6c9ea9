/*
 * Exercises the scroller font. LoadFont gives each blob record its own 272-byte heap block, plus a
 * blank block for space, and FreeFont releases all 37. DrawGlyph paints shades as colours 113 +
 * shade and leaves shade 0 transparent. Expected pixels come from walking the blob directly, and
 * the runtime's heap log checks allocation order and sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "effects/scroller/font.h"
#include "effects/scroller/font_blob.h"
#include "pc/machine.h"

namespace scroller {
namespace {

constexpr size_t kRecordBytes = 3 + 16 * 17;

// These are the codes LoadFont gives a 16 x 17 block. Space is among them although the blob has no
// record for it, so its expected pixels are all 0.
bool HasGlyphInBlob(int code) {
  return code == ' ' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
}

// The pixel bytes of a code's record, found by walking the blob independently of the loader.
const uint8_t* RecordPixels(uint8_t code) {
  // Records start after the 20-byte header and are 275 bytes apart; nullptr means the code has no
  // record.
  for (size_t at = 20; at + kRecordBytes <= FontBlob.size(); at += kRecordBytes) {
    if (FontBlob[at] == code) return &FontBlob[at + 3];
  }
  return nullptr;
}

// Members initialise in declaration order, so machine_ exists before runtime_ binds to it and
// font_ is built from runtime_.
class FontTest : public ::testing::Test {
 protected:
  pc::Machine machine_;
  pc::Runtime& runtime_ = machine_.runtime();
  Font font_{runtime_};
};

TEST_F(FontTest, LoadFontFillsDigitsLettersAndABlankSpace) {
  font_.LoadFont();
  for (int code = Font::kFirstCode; code <= Font::kLastCode; ++code) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    const Glyph& glyph = font_.GlyphTable[static_cast<size_t>(code - Font::kFirstCode)];
    if (HasGlyphInBlob(code)) {
      EXPECT_EQ(glyph.width, 16);
      EXPECT_EQ(glyph.height, 17);
      EXPECT_EQ(glyph.allocated, 1);
      ASSERT_NE(glyph.pixels, nullptr);
      const uint8_t* expected = RecordPixels(static_cast<uint8_t>(code));
      for (size_t i = 0; i < 272; ++i) {
        // With no record (space), the block must still be all zero.
        ASSERT_EQ(glyph.pixels[i], expected ? expected[i] : 0) << "pixel " << i;
      }
    } else {
      EXPECT_EQ(glyph.width, 0);
      EXPECT_EQ(glyph.height, 0);
      EXPECT_EQ(glyph.allocated, 0);
    }
  }
  // One block per glyph in blob order, then the space.
  const std::vector<pc::Runtime::HeapEvent> expected(37, {true, 272});
  EXPECT_EQ(runtime_.heap_log(), expected);
}

TEST_F(FontTest, FreeFontReleasesEveryGlyphBlock) {
  font_.LoadFont();
  const size_t allocations = runtime_.heap_log().size();
  font_.FreeFont();

  const std::vector<pc::Runtime::HeapEvent> releases(
      runtime_.heap_log().begin() + static_cast<ptrdiff_t>(allocations), runtime_.heap_log().end());
  EXPECT_EQ(releases, std::vector<pc::Runtime::HeapEvent>(37, {false, 272}));
  EXPECT_EQ(runtime_.heap_used(), 0u);
  for (const Glyph& glyph : font_.GlyphTable) EXPECT_EQ(glyph.allocated, 0);
  EXPECT_EQ(font_.Entry('A').width, 16);  // sizes stay
  EXPECT_EQ(font_.Entry('A').height, 17);
}

// Codes without a visible glyph draw nothing, even over a busy destination.
TEST_F(FontTest, BlankAndMissingGlyphsChangeNothing) {
  font_.LoadFont();
  std::vector<uint8_t> image(40 * 20);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::vector<uint8_t> before = image;
  // Space has an all-zero block and the other codes have no record, so both paths must leave the
  // image alone.
  for (char code : {' ', '!', ',', '.', '/', ':', ';', '@', ']'}) {
    SCOPED_TRACE(::testing::Message() << "code '" << code << "'");
    font_.DrawGlyph(3, 2, static_cast<uint8_t>(code), image.data(), 40);
    EXPECT_EQ(image, before);
  }
}

// Shade p becomes colour 113 + p; 0 keeps what is underneath; rows are stride bytes apart.
TEST_F(FontTest, DrawGlyphMapsShadesAndIsTransparent) {
  std::array<uint8_t, 9 * 2> pixels{};
  for (uint8_t p = 0; p <= 8; ++p) {
    pixels[p] = p;
    pixels[9 + p] = static_cast<uint8_t>(8 - p);
  }
  // This is a 9 x 2 glyph whose row 0 climbs through shades 0..8 and whose row 1 falls back, so
  // every shade is drawn once per row.
  font_.Entry('#') = Glyph{9, 2, 0, pixels.data()};  // not allocated: drawn all the same

  constexpr uint16_t kStride = 12;
  std::vector<uint8_t> image(kStride * 5, 0xEE);
  font_.DrawGlyph(2, 1, '#', image.data(), kStride);

  std::vector<uint8_t> expected(kStride * 5, 0xEE);
  // Placed at x 2, y 1, row 0 starts at offset 1 * 12 + 2. There shade 0 leaves 0xEE, shade 1
  // becomes 114 and shade 8 becomes 121.
  const std::array<uint8_t, 9> row0 = {0xEE, 114, 115, 116, 117, 118, 119, 120, 121};
  const std::array<uint8_t, 9> row1 = {121, 120, 119, 118, 117, 116, 115, 114, 0xEE};
  std::copy(row0.begin(), row0.end(), expected.begin() + 1 * kStride + 2);
  std::copy(row1.begin(), row1.end(), expected.begin() + 2 * kStride + 2);
  EXPECT_EQ(image, expected);
  EXPECT_EQ(image[1 * kStride + 2 + 5], 118);  // shade 5
}

// Every real glyph, drawn over a non-zero background: its own pixels exactly, nothing else, and
// never its top row.
TEST_F(FontTest, EveryGlyphDrawsItsRecordWithinItsCell) {
  font_.LoadFont();
  constexpr uint16_t kStride = 30;
  constexpr int kX = 7, kY = 2;
  for (int code = Font::kFirstCode; code <= Font::kLastCode; ++code) {
    const uint8_t* record = RecordPixels(static_cast<uint8_t>(code));
    if (record == nullptr) continue;
    SCOPED_TRACE(::testing::Message() << "glyph '" << static_cast<char>(code) << "'");
    // Background 0x33 makes any write visible, and 30 x 22 leaves room for the 16 x 17 cell at (7,
    // 2).
    std::vector<uint8_t> image(kStride * 22, 0x33);
    font_.DrawGlyph(kX, kY, static_cast<uint8_t>(code), image.data(), kStride);
    std::vector<uint8_t> expected(image.size(), 0x33);
    for (int r = 0; r < 17; ++r) {
      for (int c = 0; c < 16; ++c) {
        const uint8_t p = record[r * 16 + c];
        if (p != 0)
          expected[static_cast<size_t>((kY + r) * kStride + kX + c)] =
              static_cast<uint8_t>(113 + p);
      }
    }
    ASSERT_EQ(image, expected);
    // Row kY is the glyph's top row, which every record leaves empty, so the whole image row stays
    // background.
    for (int c = 0; c < kStride; ++c)
      ASSERT_EQ(image[static_cast<size_t>(kY * kStride + c)], 0x33) << "column " << c;
  }
}

}  // namespace
}  // namespace scroller
