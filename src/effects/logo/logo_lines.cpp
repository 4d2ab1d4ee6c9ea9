#include "effects/logo/logo_lines.h"

#include <cstddef>
#include <string_view>

namespace logo {

namespace {

// A letter as drawn on the grid: the outline of its face, and its depth, the underside seen one
// unit below the face (the parts hidden behind the face are left out). Both are written in the
// letter's own coordinates, placed with its top left corner at (left, top).
//
// Outline notation: points "x,y" joined in order; "z" joins the last point back to the first and
// ends the path, "|" ends it open.
struct Letter {
  char name;
  int16_t left;
  int16_t top;
  std::string_view face;
  std::string_view depth;
};

// VEL over MORA: VEL 7 units wide on rows 0 to 8, MORA 5 units wide on rows 10 to 18; faces are
// 7 units tall, strokes 1 unit wide.
// clang-format off
constexpr Letter kLetters[] = {
  {'V', 0, 0,
   "0,0 2,0 2,2 3,5 4,5 5,2 5,0 7,0 7,2 4,7 3,7 0,2 z",
   "7,2 7,3 4,8 3,8 0,3 0,2 |  3,7 3,8 |  4,7 4,8 |"},
  {'E', 8, 0,
   "0,0 7,0 7,2 6,2 6,1 1,1 1,3 5,3 5,4 1,4 1,6 6,6 6,5 7,5 7,7 0,7 z",
   "7,2 7,3 6,3 6,2 1,2 |  5,4 5,5 1,5 |  7,7 7,8 0,8 0,7 |"},
  {'L', 16, 0,
   "0,0 1,0 1,6 6,6 6,5 7,5 7,7 0,7 z",
   "7,7 7,8 0,8 0,7 |"},
  {'M', 0, 10,
   "0,0 1,0 2,2 3,2 4,0 5,0 5,7 4,7 4,3 3,4 2,4 1,3 1,7 0,7 z",
   "5,7 5,8 4,8 4,7 |  4,4 3,5 2,5 1,4 |  1,7 1,8 0,8 0,7 |  2,4 2,5 |  3,4 3,5 |"},
  {'O', 6, 10,
   "1,0 4,0 5,1 5,6 4,7 1,7 0,6 0,1 z  1,1 4,1 4,6 1,6 z",
   "5,6 5,7 4,8 1,8 0,7 0,6 |  1,2 4,2 |  1,7 1,8 |  4,7 4,8 |"},
  {'R', 12, 10,
   "0,0 4,0 5,1 5,3 4,4 3,4 5,6 5,7 4,7 1,4 1,7 0,7 z  1,1 3,1 4,2 4,3 1,3 z",
   "5,3 5,4 4,5 4,4 |  5,7 5,8 4,8 1,5 |  1,7 1,8 0,8 0,7 |  1,2 3,2 4,3 |  3,1 3,2 |"
   "  4,7 4,8 |"},
  {'A', 18, 10,
   "0,7 0,2 2,0 3,0 5,2 5,7 4,7 4,5 1,5 1,7 z  1,4 1,2 2,1 3,1 4,2 4,4 z",
   "1,7 1,8 0,8 0,7 |  5,7 5,8 4,8 4,7 |  4,6 1,6 |  1,3 2,2 3,2 4,3 |  2,1 2,2 |  3,1 3,2 |"},
};
// clang-format on

// Not constexpr: reaching it while the drawing is built at compile time stops the compilation.
void MalformedOutline() {}

// Compile-time reader of the outline notation.
class OutlineReader {
 public:
  constexpr explicit OutlineReader(std::string_view text) : text_(text) {}

  // Calls emit(x1, y1, x2, y2) for every segment of the outline, in path order.
  template <typename Emit>
  constexpr void ForEachSegment(Emit emit) {
    bool open = false;
    int first_x = 0;
    int first_y = 0;
    int last_x = 0;
    int last_y = 0;
    while (SkipSpaces()) {
      const char c = text_[pos_];
      if (c == 'z' || c == '|') {
        ++pos_;
        if (!open) MalformedOutline();
        if (c == 'z') emit(last_x, last_y, first_x, first_y);
        open = false;
        continue;
      }
      const int x = Number();
      if (pos_ >= text_.size() || text_[pos_] != ',') MalformedOutline();
      ++pos_;
      const int y = Number();
      if (open) {
        emit(last_x, last_y, x, y);
      } else {
        first_x = x;
        first_y = y;
        open = true;
      }
      last_x = x;
      last_y = y;
    }
    if (open) MalformedOutline();  // every path ends with "z" or "|"
  }

 private:
  constexpr bool SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    return pos_ < text_.size();
  }

  constexpr int Number() {
    if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') MalformedOutline();
    int value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

template <typename Emit>
constexpr void ForEachLetterSegment(Emit emit) {
  for (const Letter& letter : kLetters) {
    auto placed = [&](int x1, int y1, int x2, int y2) {
      emit(letter.left + x1, letter.top + y1, letter.left + x2, letter.top + y2);
    };
    OutlineReader(letter.face).ForEachSegment(placed);
    OutlineReader(letter.depth).ForEachSegment(placed);
  }
}

constexpr int CountSegments() {
  int count = 0;
  ForEachLetterSegment([&](int, int, int, int) { ++count; });
  return count;
}

static_assert(CountSegments() == kLogoLineCount, "the letters must make exactly 158 segments");

constexpr LogoLineArray BuildDrawing() {
  LogoLineArray lines{};
  std::size_t n = 0;
  ForEachLetterSegment([&](int x1, int y1, int x2, int y2) {
    lines[n++] = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2)};
  });
  return lines;
}

constexpr LogoLineArray kDrawing = BuildDrawing();

}  // namespace

const LogoLineArray& LogoDrawing() { return kDrawing; }

}  // namespace logo
