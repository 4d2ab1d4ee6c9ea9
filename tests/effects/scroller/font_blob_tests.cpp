/*
 * Checks the compiled font blob two ways: byte for byte against a fresh build of the glyph art
 * file, and structurally, by walking its 36 records after a 20-byte header to check codes, sizes,
 * shade range and shading rules.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/font_builder.h"
#include "effects/scroller/font_blob.h"

namespace scroller {
namespace {

// One record is a code byte, a width, a height, then 16 x 17 shade bytes row by row, 275 bytes in
// all.
constexpr size_t kRecordBytes = 3 + 16 * 17;

TEST(FontBlobTest, IsTheCompiledGlyphArt) {
  const std::string path = VELMORA_SOURCE_DIR "/src/effects/scroller/font_glyphs.txt";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::ostringstream art;
  art << in.rdbuf();
  const std::vector<uint8_t> built = content::BuildFontBlob(art.str());
  ASSERT_EQ(built.size(), FontBlob.size());
  for (size_t i = 0; i < built.size(); ++i) {
    ASSERT_EQ(built[i], FontBlob[i]) << "byte " << i << ": font_blob.inc is out of date";
  }
}

// The records: digits then capitals, 16 x 17, shades 0..8, top row empty, each glyph lit from
// the upper left (light and dark shades both present), left column empty except in two glyphs.
TEST(FontBlobTest, HoldsThirtySixBevelledGlyphs) {
  const std::string codes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // 20 + 36 * 275 = 9920 bytes, so an extra or missing record fails here before the walk.
  ASSERT_EQ(FontBlob.size(), 20 + codes.size() * kRecordBytes);
  int left_column_users = 0;
  for (size_t g = 0; g < codes.size(); ++g) {
    const uint8_t* record = &FontBlob[20 + g * kRecordBytes];
    SCOPED_TRACE(::testing::Message() << "glyph '" << codes[g] << "'");
    EXPECT_EQ(record[0], static_cast<uint8_t>(codes[g]));
    EXPECT_EQ(record[1], 16);
    EXPECT_EQ(record[2], 17);
    const uint8_t* pixels = record + 3;
    bool light = false, dark = false, left = false;
    for (int i = 0; i < 16 * 17; ++i) {
      ASSERT_LE(pixels[i], 8) << "pixel " << i;
      if (i < 16) {
        EXPECT_EQ(pixels[i], 0) << "top row, column " << i;
      }
      // i % 16 == 0 picks column 0 of each 16-pixel row.
      if (i % 16 == 0 && pixels[i] != 0) left = true;
      light = light || (pixels[i] >= 1 && pixels[i] <= 2);
      dark = dark || pixels[i] >= 7;
    }
    EXPECT_TRUE(light && dark);
    left_column_users += left ? 1 : 0;
  }
  // Exactly two glyphs may reach column 0; a third, or none, fails.
  EXPECT_EQ(left_column_users, 2);
}

}  // namespace
}  // namespace scroller
