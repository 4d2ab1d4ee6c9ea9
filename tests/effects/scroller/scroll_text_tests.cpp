/*
 * Checks the scroll message itself: its length, alphabet and trailing gap of spaces, that the body
 * reads as a sentence, that it names its group and musician, and that each non-mark character has
 * a loaded 16 x 17 glyph.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "effects/scroller/font.h"
#include "effects/scroller/scroll_text.h"
#include "pc/machine.h"

namespace scroller {
namespace {

// The font has no glyph for this punctuation; the scroller draws it from its own patterns.
constexpr std::string_view kMarks = ",-./:";

std::string_view Text() { return std::string_view(ScrollText); }

TEST(ScrollTextTest, HasTheLengthAlphabetAndTrailingGap) {
  ASSERT_EQ(Text().size(), 417u);
  EXPECT_EQ(kScrollTextLength, 417);
  for (size_t i = 0; i < Text().size(); ++i) {
    const char c = Text()[i];
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                         kMarks.find(c) != std::string_view::npos;
    EXPECT_TRUE(allowed) << "character " << i + 1 << " '" << c << "'";
  }
  // Exactly one digit appears anywhere in the text.
  EXPECT_EQ(
      std::count_if(Text().begin(), Text().end(), [](char c) { return c >= '0' && c <= '9'; }), 1);
  // Characters 409..416 (0-based) are the 8-space gap, and character 408 ends the body.
  EXPECT_EQ(Text().substr(409), std::string(8, ' '));
  EXPECT_NE(Text()[408], ' ');
}

// Reads as a message: starts with a letter, ends on a letter or a full stop, single spaces only.
TEST(ScrollTextTest, BodyIsWellFormed) {
  // These are the first 409 characters, everything before the gap.
  const std::string_view body = Text().substr(0, 409);
  EXPECT_TRUE(body.front() >= 'A' && body.front() <= 'Z');
  EXPECT_TRUE((body.back() >= 'A' && body.back() <= 'Z') || body.back() == '.');
  EXPECT_EQ(body.find("  "), std::string_view::npos);
}

TEST(ScrollTextTest, NamesTheGroupItsMusicianAndItsAddress) {
  std::string address = "http://velmora.example/";
  // The text holds only capitals, so the address is upper-cased before searching.
  std::transform(address.begin(), address.end(), address.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_NE(Text().find(address), std::string_view::npos) << address;
  EXPECT_NE(Text().find("VELMORA"), std::string_view::npos);
  EXPECT_NE(Text().find("MUSIC BY NYX"), std::string_view::npos);
}

// Every character is either a mark or has a glyph (space's is blank), so none vanishes.
TEST(ScrollTextTest, EveryCharacterCanBeDrawn) {
  pc::Machine machine;
  Font font(machine.runtime());
  font.LoadFont();
  for (size_t i = 0; i < Text().size(); ++i) {
    const char c = Text()[i];
    // Marks have no glyph in the font, so checking them here would fail.
    if (kMarks.find(c) != std::string_view::npos) continue;
    const Glyph& glyph = font.Entry(static_cast<uint8_t>(c));
    EXPECT_TRUE(glyph.allocated && glyph.width == 16 && glyph.height == 17)
        << "character " << i + 1 << " '" << c << "'";
  }
  font.FreeFont();
}

}  // namespace
}  // namespace scroller
