/*
 * Checks BuildFontBlob on art built in memory: the byte layout and code order of the records after
 * the header, that CRLF art builds the same bytes as LF art, and that each kind of malformed art
 * throws a runtime_error whose text names the faulty line.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "content/font_builder.h"

namespace content {
namespace {

// Each row is 16 pixels plus its newline, 17 bytes in all. Row 0 is always transparent and rows 1
// to 16 use `fill`, so a glyph's first pixel reads 0.
std::string Glyph(char code, char fill = '.') {
  std::string block = std::string("glyph ") + code + "\n";
  for (int r = 0; r < 17; ++r) block += std::string(16, r == 0 ? '.' : fill) + "\n";
  return block;
}

TEST(FontBuilderTest, BuildsRecordsInCodeOrderAfterTheHeader) {
  std::string b = Glyph('B', '3');
  b[std::string("glyph B\n").size() + 17 * 1 + 15] = '8';  // row 1, column 15
  const std::string art = "# two glyphs, out of order\n\n" + b + "\n" + Glyph('A') + "\r\n";
  const std::vector<uint8_t> blob = BuildFontBlob(art);

  // The blob has a 20-byte header, then one record per glyph: code, width and height (3 bytes)
  // followed by 16 * 17 = 272 pixels, which makes 275 bytes.
  ASSERT_EQ(blob.size(), 20u + 2 * 275);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 7), "VELMORA");
  EXPECT_EQ(blob[19], 0);
  EXPECT_EQ(blob[20], 'A');
  EXPECT_EQ(blob[21], 16);
  EXPECT_EQ(blob[22], 17);
  // A's rows are all '.', so its 272 pixels, bytes 23 to 294, must all be 0.
  for (size_t i = 23; i < 295; ++i) ASSERT_EQ(blob[i], 0) << i;
  const uint8_t* b_pixels = &blob[295 + 3];
  EXPECT_EQ(blob[295], 'B');
  EXPECT_EQ(b_pixels[0], 0);
  EXPECT_EQ(b_pixels[16 + 14], 3);
  EXPECT_EQ(b_pixels[16 + 15], 8);
  EXPECT_EQ(b_pixels[16 * 16 + 15], 3);
}

TEST(FontBuilderTest, AcceptsWindowsLineEnds) {
  std::string art = Glyph('C', '1');
  std::string crlf;
  for (char c : art) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(BuildFontBlob(crlf), BuildFontBlob(art));
}

TEST(FontBuilderTest, RejectsMalformedArtNamingTheLine) {
  const std::string good = Glyph('A');
  std::string short_row = good;
  short_row.erase(std::string("glyph A\n").size() + 17 * 3, 1);  // row 4 loses a pixel
  std::string bad_pixel = good;
  bad_pixel[std::string("glyph A\n").size() + 17 * 5 + 2] = '9';  // row 6
  std::string truncated = good.substr(0, good.size() - 17 * 2);

  struct Case {
    std::string name;
    std::string art;
    std::string_view line;
  };
  const Case cases[] = {
      {"row too short", "# font\n" + short_row, "line 6:"},
      {"shade out of range", bad_pixel, "line 7:"},
      {"not a header", "\nglyph\n", "line 2:"},
      {"header of two characters", "glyph AB\n", "line 1:"},
      {"space is not stored", "glyph  \n", "line 1:"},
      {"code past the table", "glyph a\n", "line 1:"},
      {"second glyph for a code", good + "\n" + good, "line 20:"},
      {"glyph cut short", truncated, "line 17:"},
  };
  // Each case expects an exception whose text contains its line tag. Silent acceptance is a
  // failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      BuildFontBlob(c.art);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string_view(error.what()).find(c.line), std::string_view::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace content
