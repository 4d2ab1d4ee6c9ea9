// The DOS program's hand-written 386 loops against the C++ they stand in for, run as a 32-bit
// Linux program (tests/dos/i386_loops_check.sh builds it freestanding, as the DOS build does,
// with -m32 in place of -m16): the logo's line walk and pixel lists against WalkLine, the
// scroller's transparent copy against the byte loop, the logo's division against C++'s.
#include <cstddef>
#include <cstdint>

#include "effects/logo/draw_line.h"
#include "effects/logo/fixed_point.h"
#include "effects/logo/pixel_lists.h"
#include "effects/scroller/scroller.h"

extern "C" {
// What g++ may call for block copies and fills (no library here).
void* memset(void* destination, int value, size_t count) {
  // Writing through volatile stops the compiler from recognising the loop as a memset and turning
  // it into a call to this same function.
  auto* d = static_cast<volatile uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i) d[i] = static_cast<uint8_t>(value);
  return destination;
}
void* memcpy(void* destination, const void* source, size_t count) {
  auto* d = static_cast<volatile uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
  return destination;
}
}

namespace {

// Counts the bytes up to the terminating NUL, then makes the i386 Linux write system call (number
// 4) on descriptor 1 through int 0x80.
void Write(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  asm volatile("int $0x80" : : "a"(4), "b"(1), "c"(text), "d"(n) : "memory");
}

// Produces the digits least significant first, then copies them out in reverse after an optional
// minus sign. 24 digit slots cover the 20 digits of the largest uint64_t.
void WriteNumber(int64_t value) {
  char digits[24];
  int k = 0;
  const bool negative = value < 0;
  uint64_t v = negative ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char text[26];
  int n = 0;
  if (negative) text[n++] = '-';
  while (k > 0) text[n++] = digits[--k];
  text[n] = '\0';
  Write(text);
}

// Every failure is counted, but Fail prints only the first 20 so that a broken loop cannot flood
// the output.
int failures = 0;
int64_t cases = 0;

void Fail(const char* what, int64_t a, int64_t b, int64_t c, int64_t d) {
  if (++failures > 20) return;
  Write("FAIL: ");
  Write(what);
  for (const int64_t v : {a, b, c, d}) {
    Write(" ");
    WriteNumber(v);
  }
  Write("\n");
}

// A 32-bit xorshift with shifts 13, 17 and 5 from a fixed nonzero seed, so every run checks the
// same cases. The % n maps its result to 0..n-1.
uint32_t seed = 12345;
uint32_t Random(uint32_t n) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed % n;
}
// Both bounds are included: Between(0, 319) is 0 + Random(320).
int32_t Between(int32_t low, int32_t high) {
  return low + static_cast<int32_t>(Random(static_cast<uint32_t>(high - low + 1)));
}

constexpr int kRoom = 8192;
uint16_t got[kRoom + 16];
uint16_t want[kRoom + 16];

// The C++ walk's offsets.
uint16_t* Walk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* out) {
  logo::WalkLine(x1, y1, x2, y2,
                 [&out](int32_t offset) { *out++ = static_cast<uint16_t>(offset); });
  return out;
}

// The ends are narrowed to int16_t as the routines take them. The counts are compared first, then
// each offset, and at most one failure is reported per line.
void CheckLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  ++cases;
  const auto a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1);
  const auto c = static_cast<int16_t>(x2), d = static_cast<int16_t>(y2);
  const uint16_t* want_end = Walk(a, b, c, d, want);
  const uint16_t* got_end = logo::WalkLineOffsets(a, b, c, d, got);
  if (got_end - got != want_end - want) {
    Fail("WalkLineOffsets count differs for", x1, y1, x2, y2);
    return;
  }
  for (std::ptrdiff_t k = 0; k < want_end - want; ++k) {
    if (got[k] != want[k]) {
      Fail("WalkLineOffsets offset differs for", x1, y1, x2, y2);
      return;
    }
  }
}

// The end points sit just either side of each screen edge and far beyond it: 11 * 11 * 11 * 11 =
// 14,641 lines. The 200,000 random lines are split evenly by i % 5 across the five kinds below.
void CheckLines() {
  // End points at and around the screen's edges, every pairing of them.
  const int32_t xs[] = {-700, -321, -1, 0, 1, 159, 318, 319, 320, 640, 1000};
  const int32_t ys[] = {-500, -201, -1, 0, 1, 99, 198, 199, 200, 400, 700};
  for (const int32_t x1 : xs)
    for (const int32_t y1 : ys)
      for (const int32_t x2 : xs)
        for (const int32_t y2 : ys) CheckLine(x1, y1, x2, y2);
  // Lines of every kind: on the screen, crossing its edges, far off it, and single points.
  for (int i = 0; i < 200000; ++i) {
    switch (i % 5) {
      case 0:
        CheckLine(Between(0, 319), Between(0, 199), Between(0, 319), Between(0, 199));
        break;
      case 1:
        CheckLine(Between(-400, 720), Between(-300, 500), Between(-400, 720), Between(-300, 500));
        break;
      case 2: {
        const int32_t x = Between(-40, 360), y = Between(-40, 240);
        CheckLine(x, y, x + Between(-60, 60), y + Between(-60, 60));
        break;
      }
      case 3:
        CheckLine(Between(-6000, 6000), Between(-6000, 6000), Between(-6000, 6000),
                  Between(-6000, 6000));
        break;
      default: {
        const int32_t x = Between(-5, 325), y = Between(-5, 205);
        CheckLine(x, y, x, y);
      }
    }
  }
}

// Builds the expected output of WalkLinesOffsets from single walks. The walk is expected to end
// early, and report itself incomplete, only when fewer than kLineScreenWidth entries are left and
// the next line needs more entries than remain. Its need is the greater of |dx| and |dy|, plus 1.
// For example, with 100 entries left, a line with dx = 150 and dy = 20 needs 151 and ends the
// walk.
void CheckLineLists() {
  logo::LogoLine lines[logo::kLogoLineCount];
  for (int round = 0; round < 400; ++round) {
    ++cases;
    for (logo::LogoLine& line : lines) {
      const int32_t x = Between(-100, 420), y = Between(-100, 300);
      line = {static_cast<int16_t>(x), static_cast<int16_t>(y),
              static_cast<int16_t>(x + Between(-120, 120)),
              static_cast<int16_t>(y + Between(-120, 120))};
    }
    // Limits from roomy down to a few lines' worth, so that the walk also stops part-way.
    const std::ptrdiff_t room = round % 2 == 0 ? kRoom : Between(0, 4000);
    bool want_complete = true;
    uint16_t* w = want;
    for (const logo::LogoLine& line : lines) {
      if (want + room - w < logo::kLineScreenWidth) {
        const int32_t lx = line.x2 > line.x1 ? line.x2 - line.x1 : line.x1 - line.x2;
        const int32_t ly = line.y2 > line.y1 ? line.y2 - line.y1 : line.y1 - line.y2;
        if ((lx > ly ? lx : ly) + 1 > want + room - w) {
          want_complete = false;
          break;
        }
      }
      w = Walk(line.x1, line.y1, line.x2, line.y2, w);
    }
    bool got_complete = false;
    const uint16_t* g =
        logo::WalkLinesOffsets(lines, logo::kLogoLineCount, got, got + room, got_complete);
    // A differing completion flag or entry count is reported on its own, and no offsets are
    // compared for that round.
    if (got_complete != want_complete || g - got != w - want) {
      Fail("WalkLinesOffsets differs in round, room, count, wanted", round, room, g - got,
           w - want);
      continue;
    }
    for (std::ptrdiff_t k = 0; k < w - want; ++k) {
      if (got[k] != want[k]) {
        Fail("WalkLinesOffsets offset differs in round, at", round, k, got[k], want[k]);
        break;
      }
    }
  }
}

uint8_t picture_got[64001];
uint8_t picture_want[64001];

// When count % 3 is 0, the offsets spread over the whole 64000-byte picture. Otherwise they are
// multiples of 997 up to 14,955, so offsets repeat. The colour is 1..5, never the cleared 0, so
// every store shows.
void CheckScatter() {
  for (size_t count = 0; count < 300; ++count) {
    ++cases;
    for (size_t k = 0; k < count; ++k) {
      // Few distinct offsets, so that later pixels overwrite earlier ones.
      want[k] = static_cast<uint16_t>(count % 3 == 0 ? Random(64000) : Random(16) * 997);
    }
    // The arrays hold one byte past the 64000-byte picture, and that byte is compared too, so it
    // must stay 0.
    for (size_t k = 0; k < sizeof picture_got; ++k) picture_got[k] = picture_want[k] = 0;
    const auto colour = static_cast<uint8_t>(1 + count % 5);
    logo::ScatterPixels(want, count, picture_got, colour);
    for (size_t k = 0; k < count; ++k) picture_want[want[k]] = colour;
    for (size_t k = 0; k < sizeof picture_got; ++k) {
      if (picture_got[k] != picture_want[k]) {
        Fail("ScatterPixels differs for count, at", static_cast<int64_t>(count),
             static_cast<int64_t>(k), picture_got[k], picture_want[k]);
        break;
      }
    }
  }
}

uint8_t area_got[2048];
uint8_t area_want[2048];

// The reference is a byte loop that copies in ascending order, in place. Where the destination
// overlaps the source from above, it reads again bytes it has already written, and BlitTransparent
// must give the same result.
void CheckBlit() {
  for (int round = 0; round < 20000; ++round) {
    ++cases;
    const auto key = static_cast<uint8_t>(round % 3 == 0 ? 0 : round % 3 == 1 ? 255 : Random(256));
    // A byte becomes the key when Random(4) < key_share, so key_share 0 gives no key bytes and 4
    // makes every byte the key.
    const uint32_t key_share = Random(5);  // none, a quarter .. all of the bytes are the key
    for (size_t k = 0; k < sizeof area_got; ++k) {
      const auto other = static_cast<uint8_t>(Random(256));
      area_got[k] = area_want[k] = Random(4) < key_share ? key : other;
    }
    const auto count = static_cast<uint16_t>(Random(round % 4 == 0 ? 12 : 700));
    // Apart, or overlapping by a few bytes either way.
    const uint32_t from = 8 + Random(600);
    // from starts at 8, so from + Random(17) - 8 never goes below 0. The furthest byte touched,
    // 1299 + 699, stays inside the 2048-byte areas.
    const uint32_t to = round % 2 == 0 ? 700 + Random(600) : from + Random(17) - 8;
    scroller::BlitTransparent(area_got + from, area_got + to, count, key);
    for (uint16_t i = 0; i < count; ++i) {
      if (area_want[from + i] != key) area_want[to + i] = area_want[from + i];
    }
    for (size_t k = 0; k < sizeof area_got; ++k) {
      if (area_got[k] != area_want[k]) {
        Fail("BlitTransparent differs for round, count, from, to", round, count, from, to);
        break;
      }
    }
  }
}

// Every nonzero divisor in -1100..1100 is run against every int16_t dividend, with C++'s
// truncation toward zero as the expected result (for example, -7 / 2 gives -3). cases counts
// divisors here, not pairs.
void CheckDivision() {
  for (int32_t divisor = -1100; divisor <= 1100; ++divisor) {
    if (divisor == 0) continue;
    ++cases;
    for (int32_t dividend = -32768; dividend <= 32767; ++dividend) {
      const auto want_q = static_cast<int16_t>(dividend / divisor);
      const int16_t got_q =
          logo::DivTruncFast(static_cast<int16_t>(dividend), static_cast<int16_t>(divisor));
      if (got_q != want_q) {
        Fail("DivTruncFast differs for dividend, divisor, got, wanted", dividend, divisor, got_q,
             want_q);
        break;
      }
    }
  }
}

// Runs all five checks, prints the total count of cases, and returns 0 only if nothing failed.
int Main() {
  CheckLines();
  CheckLineLists();
  CheckScatter();
  CheckBlit();
  CheckDivision();
  Write("i386 loops: ");
  WriteNumber(cases);
  Write(failures == 0 ? " cases, each equal to the C++\n" : " cases, some differ\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace

// The program has no C runtime, so this is the entry point. It ends through the exit system call
// (number 1) with Main's result, and it never returns.
extern "C" [[noreturn]] void _start() {
  const int code = Main();
  asm volatile("int $0x80" : : "a"(1), "b"(code) : "memory");
  __builtin_unreachable();
}
