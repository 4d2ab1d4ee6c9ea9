/*
 * Tests the text scroller. It keeps a heap strip of 17 rows, each 338 bytes wide. PutNextChar
 * places the next character's 16 x 17 cell at column 320. UpdateScroller shifts the strip left 2
 * pixels a frame and copies its nonzero bytes into screen rows 172..188. A character comes every
 * 10 frames, or 7 after '.', ',', ':' or '/'. ScrollPosition is the 1-based index of the next
 * character and wraps to 1 after the last. Expected cells are built independently, from blob
 * records and from the mark patterns below.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/primitives.h"
#include "effects/scroller/font_blob.h"
#include "effects/scroller/scroller.h"
#include "pc/machine.h"

namespace scroller {
namespace {

// 320 columns are shown, 16 hold the incoming cell, and 2 stay 0.
constexpr int kStride = 338;
// A 320 x 200 picture plus one spare byte.
constexpr size_t kFrameBytes = 64001;

// The mark patterns as they must appear in the 16 x 17 character cell ('#' = colour 113).
struct MarkCase {
  char mark;
  // This is the ScrollTimer value PutNextChar leaves after drawing the mark. A value of 3 makes
  // the next character come 7 frames later instead of 10. '-' leaves 0, so it is spaced like a
  // letter.
  uint8_t timer_after;
  std::array<std::string_view, 17> cell;
};

const MarkCase kMarkCases[] = {
    {'.',
     3,
     {"................", "................", "................", "................",
      "................", "................", "................", "................",
      "................", "................", "................", "................",
      "................", "................", "..........#.....", ".........##.....",
      "................"}},
    {',',
     3,
     {"................", "................", "................", "................",
      "................", "................", "................", "................",
      "................", "................", "................", "................",
      "................", "...........#....", "..........##....", ".........##.....",
      ".........#......"}},
    {':',
     3,
     {"................", "................", "................", "................",
      "................", "....#...........", "...##...........", "................",
      "................", "................", "................", "....#...........",
      "...##...........", "................", "................", "................",
      "................"}},
    {'-',
     0,
     {"................", "................", "................", "................",
      "................", "................", "................", "................",
      ".....####.......", "................", "................", "................",
      "................", "................", "................", "................",
      "................"}},
    {'/',
     3,
     {"................", "................", "................", "................",
      "................", ".........##.....", "........##......", ".......##.......",
      "......##........", ".....##.........", "....##..........", "...##...........",
      "..##............", ".##.............", "##..............", "................",
      "................"}},
};

const uint8_t* GlyphRecordPixels(char code) {
  // Same walk as the font tests: a 20-byte header, 275-byte records, and nullptr when the code has
  // none.
  for (size_t at = 20; at + 275 <= FontBlob.size(); at += 275) {
    if (FontBlob[at] == static_cast<uint8_t>(code)) return &FontBlob[at + 3];
  }
  return nullptr;
}

// The cell image (16 x 17, colour per pixel, 0 = nothing) that a character must leave.
std::array<uint8_t, 16 * 17> ExpectedCell(char c) {
  std::array<uint8_t, 16 * 17> cell{};
  // Marks are checked first. A character with neither a mark pattern nor a record, such as space
  // or '!', gives an all-zero cell.
  for (const MarkCase& mark : kMarkCases) {
    if (mark.mark != c) continue;
    for (size_t r = 0; r < 17; ++r) {
      for (size_t k = 0; k < 16; ++k) cell[r * 16 + k] = mark.cell[r][k] == '#' ? 113 : 0;
    }
    return cell;
  }
  if (const uint8_t* pixels = GlyphRecordPixels(c)) {
    for (size_t i = 0; i < cell.size(); ++i) {
      // Shade 0 stays 0 (nothing) and shade p becomes 113 + p, so shade 3 gives 116.
      cell[i] = pixels[i] ? static_cast<uint8_t>(113 + pixels[i]) : 0;
    }
  }
  return cell;
}

bool IsNarrowMark(char c) { return c == '.' || c == ',' || c == ':' || c == '/'; }

class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.LoadFont();
    frame_.resize(kFrameBytes);
    // i % 251 + 3 runs from 3 to 253 and never hits 0, so every untouched byte differs from the
    // strip's transparent 0.
    for (size_t i = 0; i < frame_.size(); ++i) frame_[i] = static_cast<uint8_t>(i % 251 + 3);
  }

  uint8_t Screen(int x, int y) const { return frame_[static_cast<size_t>(y * 320 + x)]; }
  uint8_t Strip(int column, int row) const {
    return scroller_.ScrollBuffer[row * kStride + column];
  }

  // Updates until the next character has been put into the strip; returns the frames taken.
  int FramesToNextChar(Scroller& scroller) {
    // A new character shows as a change of ScrollPosition. 20 frames is twice the longest gap, and
    // -1 reports that none came.
    const int16_t position = scroller.ScrollPosition;
    for (int frames = 1; frames <= 20; ++frames) {
      scroller.UpdateScroller(frame_.data());
      if (scroller.ScrollPosition != position) return frames;
    }
    return -1;
  }

  pc::Machine machine_;
  pc::Runtime& runtime_ = machine_.runtime();
  Font font_{runtime_};
  std::vector<uint8_t> frame_;
  // Built from runtime_ and font_, so it is declared after both.
  Scroller scroller_{runtime_, font_};
};

class ScrollerTextTest : public ScrollerTest {
 protected:
  void Use(std::string_view text) {
    // emplace destroys any previous scroller first; InitScroller then gives the new one its strip.
    text_.emplace(runtime_, font_, text);
    text_->InitScroller();
  }
  std::optional<Scroller> text_;
};

TEST(BlitTransparentTest, SkipsKeyBytesAndStopsAtCount) {
  const std::array<uint8_t, 6> source = {0, 5, 0, 7, 5, 9};
  struct Case {
    uint8_t key;
    uint16_t count;
    std::array<uint8_t, 6> expected;
  };
  // With key 0 the zeros in the source are skipped and the 1s show through; with key 5 the 5s are
  // skipped. Count 3 stops after three bytes, and count 0 writes nothing.
  const Case cases[] = {
      {0, 6, {1, 5, 1, 7, 5, 9}},
      {5, 6, {0, 1, 0, 7, 1, 9}},
      {0, 3, {1, 5, 1, 1, 1, 1}},
      {0, 0, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 6> destination;
    destination.fill(1);
    BlitTransparent(source.data(), destination.data(), c.count, c.key);
    EXPECT_EQ(destination, c.expected) << "key " << int{c.key} << ", count " << c.count;
  }
}

TEST_F(ScrollerTest, InitAndFreeHandleOneClearedBlock) {
  const size_t before = runtime_.heap_log().size();
  // These stale values let the test see InitScroller reset them.
  scroller_.ScrollPosition = 99;
  scroller_.ScrollTimer = 5;
  scroller_.InitScroller();
  ASSERT_EQ(runtime_.heap_log().size(), before + 1);
  // 5780 bytes is the 17 * 338 = 5746-byte strip plus 34 more.
  EXPECT_EQ(runtime_.heap_log().back(), (pc::Runtime::HeapEvent{true, 5780}));
  for (int i = 0; i < 5780; ++i) ASSERT_EQ(scroller_.ScrollBuffer[i], 0) << "byte " << i;
  EXPECT_EQ(scroller_.ScrollPosition, 1);
  EXPECT_EQ(scroller_.ScrollTimer, 0);

  scroller_.FreeScroller();
  EXPECT_EQ(runtime_.heap_log().back(), (pc::Runtime::HeapEvent{false, 5780}));
  EXPECT_EQ(runtime_.heap_log().size(), before + 2);
}

// Nothing shows for ten frames; the first character arrives at the right edge in the eleventh.
TEST_F(ScrollerTest, FirstCharacterShowsInTheEleventhFrame) {
  scroller_.InitScroller();
  const std::vector<uint8_t> untouched = frame_;
  for (int frame = 1; frame <= 9; ++frame) {
    scroller_.UpdateScroller(frame_.data());
    ASSERT_EQ(frame_, untouched) << "frame " << frame;
    ASSERT_EQ(scroller_.ScrollPosition, 1);
  }
  // Frame 10 puts character 1 into columns 320..335, beyond the 320 columns shown, so the screen
  // still shows nothing.
  scroller_.UpdateScroller(frame_.data());
  EXPECT_EQ(frame_, untouched) << "frame 10";
  EXPECT_EQ(scroller_.ScrollPosition, 2);
  EXPECT_EQ(scroller_.ScrollTimer, 0);

  scroller_.UpdateScroller(frame_.data());
  const std::array<uint8_t, 16 * 17> cell = ExpectedCell(ScrollText[0]);
  bool shows_something = false;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t expected = untouched[static_cast<size_t>(y * 320 + x)];
      // By frame 11 the strip has moved 2 pixels, so the cell's first two columns sit at x
      // 318..319 of rows 172..188.
      if (y >= 172 && y <= 188 && x >= 318) {
        const uint8_t colour = cell[static_cast<size_t>((y - 172) * 16 + (x - 318))];
        if (colour != 0) expected = colour;
        shows_something = shows_something || colour != 0;
      }
      ASSERT_EQ(Screen(x, y), expected) << "x " << x << ", y " << y;
    }
  }
  EXPECT_TRUE(shows_something) << "the first character's first columns are blank";
}

// The whole text and its restart: the strip's last two columns stay 0, the tail of the block
// is never touched, and nothing outside rows 172..188 (nor the spare byte) changes.
TEST_F(ScrollerTest, StaysInsideItsRowsAndKeepsTheBlankColumns) {
  scroller_.InitScroller();
  const std::vector<uint8_t> untouched = frame_;
  // 4400 frames cover all 417 characters at no more than 10 frames each (at most 4170) plus the
  // start of the restart.
  for (int frame = 1; frame <= 4400; ++frame) {
    scroller_.UpdateScroller(frame_.data());
    for (int r = 0; r < 17; ++r) {
      ASSERT_EQ(Strip(336, r), 0) << "frame " << frame << ", row " << r;
      ASSERT_EQ(Strip(337, r), 0) << "frame " << frame << ", row " << r;
    }
  }
  // 17 * 338 = 5746 is where the strip ends; the 34 bytes after it must stay zero.
  for (int i = 17 * kStride; i < 5780; ++i) EXPECT_EQ(scroller_.ScrollBuffer[i], 0) << i;
  for (size_t i = 0; i < frame_.size(); ++i) {
    // Rows 172..188 belong to the strip. Every other byte, including spare byte 64000, must be as
    // before.
    if (i >= 172 * 320 && i < 189 * 320) continue;
    ASSERT_EQ(frame_[i], untouched[i]) << "byte " << i;
  }
}

TEST_F(ScrollerTextTest, CharactersComeEveryTenFramesOrSevenAfterNarrowMarks) {
  // Uses each mark, letters, space, '!' and a digit, so every kind of predecessor is timed.
  const std::string text = "A-B.C,D:E/F G!H0I";
  Use(text);
  EXPECT_EQ(FramesToNextChar(*text_), 10);  // character 1
  for (size_t i = 1; i < text.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "after '" << text[i - 1] << "'");
    EXPECT_EQ(FramesToNextChar(*text_), IsNarrowMark(text[i - 1]) ? 7 : 10);
  }
}

// The strip as shown on screen, composed independently: character k is put at a known frame and
// then moves 2 pixels a frame, 20 pixels behind its predecessor, or 14 behind a narrow mark.
TEST_F(ScrollerTextTest, ShowsTheTextAtItsAdvances) {
  const std::string text = "V.E-L,M:O/R !X";
  Use(text);
  std::vector<int> put_frame;
  for (size_t i = 0; i < text.size(); ++i) {
    // For this text: V at 10, '.' at 20, E at 27 after the narrow '.', '-' at 37, L at 47, and so
    // on to X at 128.
    put_frame.push_back(i == 0 ? 10 : put_frame.back() + (IsNarrowMark(text[i - 1]) ? 7 : 10));
  }
  const int shown_frame = put_frame.back() + 1;
  for (int frame = 1; frame < shown_frame; ++frame) text_->UpdateScroller(frame_.data());
  std::fill(frame_.begin(), frame_.end(), 0);  // as the driver clears every frame
  text_->UpdateScroller(frame_.data());

  std::vector<uint8_t> expected(17 * 320, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    // Two pixels are lost for each frame since the put. X, put at 128 and shown at 129, is at 318;
    // V, put at 10, is at 320 - 238 = 82.
    const int x = 320 - 2 * (shown_frame - put_frame[i]);
    const std::array<uint8_t, 16 * 17> cell = ExpectedCell(text[i]);
    for (int r = 0; r < 17; ++r) {
      for (int c = 0; c < 16; ++c) {
        const uint8_t colour = cell[static_cast<size_t>(r * 16 + c)];
        // This clips characters partly scrolled off the left edge; '!' has no glyph and adds
        // nothing.
        if (colour != 0 && x + c >= 0 && x + c < 320) {
          expected[static_cast<size_t>(r * 320 + x + c)] = colour;
        }
      }
    }
  }
  for (int r = 0; r < 17; ++r) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Screen(x, 172 + r), expected[static_cast<size_t>(r * 320 + x)])
          << "x " << x << ", strip row " << r;
    }
  }
}

TEST_F(ScrollerTextTest, MarksArePixelExact) {
  for (const MarkCase& mark : kMarkCases) {
    SCOPED_TRACE(::testing::Message() << "mark '" << mark.mark << "'");
    Use(std::string_view(&mark.mark, 1));
    // Starting from 9 shows that PutNextChar sets the timer itself rather than leaving it.
    text_->ScrollTimer = 9;
    text_->PutNextChar();
    EXPECT_EQ(text_->ScrollTimer, mark.timer_after);
    for (int r = 0; r < 17; ++r) {
      for (int column = 0; column < kStride; ++column) {
        const uint8_t expected =
            column >= 320 && column < 336 &&
                    mark.cell[static_cast<size_t>(r)][static_cast<size_t>(column - 320)] == '#'
                ? 113
                : 0;
        ASSERT_EQ(text_->ScrollBuffer[r * kStride + column], expected)
            << "row " << r << ", column " << column;
      }
    }
    // Released before the next Use replaces this scroller.
    text_->FreeScroller();
  }
}

TEST_F(ScrollerTest, CharacterOneFollowsCharacterFourHundredSeventeen) {
  scroller_.InitScroller();
  // 417 is the last character; PutNextChar draws it and moves on.
  scroller_.ScrollPosition = 417;
  scroller_.PutNextChar();
  EXPECT_EQ(scroller_.ScrollPosition, 1);
  // Character 417 is a space: the cell is still blank, and character 1 goes into it next.
  for (int r = 0; r < 17; ++r) {
    for (int k = 0; k < 16; ++k) ASSERT_EQ(Strip(320 + k, r), 0);
  }
  scroller_.PutNextChar();
  EXPECT_EQ(scroller_.ScrollPosition, 2);
  const std::array<uint8_t, 16 * 17> cell = ExpectedCell(ScrollText[0]);
  for (int r = 0; r < 17; ++r) {
    for (int k = 0; k < 16; ++k)
      ASSERT_EQ(Strip(320 + k, r), cell[static_cast<size_t>(r * 16 + k)]);
  }
}

TEST_F(ScrollerTextTest, ShortTextWrapsAfterItsLastCharacter) {
  Use("AB ");
  // Positions after each put are 2, then 3, then a wrap to 1 after the third character, then 2.
  for (int expected : {2, 3, 1, 2}) {
    text_->PutNextChar();
    EXPECT_EQ(text_->ScrollPosition, expected);
  }
}

}  // namespace
}  // namespace scroller
