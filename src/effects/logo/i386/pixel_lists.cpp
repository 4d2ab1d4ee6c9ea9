// The walk into a list of offsets and the list back into pixels, for the 386: the loops that
// set most of the logo's pixels, in the fewest instructions per pixel.
#include "effects/logo/pixel_lists.h"

#include <cstddef>
#include <cstdint>

#include "effects/logo/draw_line.h"

namespace logo {

namespace {

// The walk's loop: count offsets from offset on, each step straight or, where the error term
// (less the major length) does not stay negative, diagonal.
uint16_t* StepOffsets(int32_t offset, int32_t error, int32_t minor, int32_t major, int32_t straight,
                      int32_t diagonal, int32_t count, uint16_t* out) {
  uint16_t* const end = out + count;
  int32_t index = -count;  // counts up to 0, the stores addressed from the end
  asm volatile(
      "1:\n\t"
      "movw %%ax, (%%edi,%%ecx,2)\n\t"
      "addl %[minor], %%edx\n\t"
      "jns 2f\n\t"
      "addl %[straight], %%eax\n\t"
      "incl %%ecx\n\t"
      "jnz 1b\n\t"
      "jmp 3f\n\t"
      "2:\n\t"
      "subl %[major], %%edx\n\t"
      "addl %[diagonal], %%eax\n\t"
      "incl %%ecx\n\t"
      "jnz 1b\n\t"
      "3:"
      : "+a"(offset), "+d"(error), "+c"(index)
      : "D"(end), [minor] "r"(minor), [major] "r"(major), [straight] "g"(straight),
        [diagonal] "g"(diagonal)
      : "cc", "memory");
  return end;
}

// floor(a / b) and ceil(a / b) for b > 0 (the division truncates toward zero).
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((b - 1 - a) / b); }
int32_t CeilDiv(int32_t a, int32_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

}  // namespace

uint16_t* WalkLineOffsets(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* out) {
  int32_t dx = x2 - x1;
  int32_t dy = y2 - y1;
  int32_t sign_x = 1;  // a zero difference takes the positive step, which the walk never uses
  int32_t sign_y = 1;
  if (dx < 0) {
    dx = -dx;
    sign_x = -1;
  }
  if (dy < 0) {
    dy = -dy;
    sign_y = -1;
  }
  // Along the major axis a and the minor one b; equal lengths and single points walk along y.
  const bool x_major = dx > dy;
  const int32_t major = x_major ? dx : dy;
  const int32_t minor = x_major ? dy : dx;
  const int32_t step_y = sign_y * kLineScreenWidth;
  const int32_t straight = x_major ? sign_x : step_y;
  const int32_t diagonal = sign_x + step_y;
  const int32_t half = major / 2;
  const bool on_screen = static_cast<uint16_t>(x1) < kLineScreenWidth &&
                         static_cast<uint16_t>(x2) < kLineScreenWidth &&
                         static_cast<uint16_t>(y1) < kLineScreenHeight &&
                         static_cast<uint16_t>(y2) < kLineScreenHeight;
  if (on_screen) {
    return StepOffsets(y1 * kLineScreenWidth + x1, half - major, minor, major, straight, diagonal,
                       major + 1, out);
  }
  // The walk moves each coordinate one way only, so its pixels lie between the end points and
  // those on the screen are one run of steps k0..k1. Pixel k lies k steps along a and
  // floor((half + k * minor) / major) along b: the run follows from the screen's edges.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) ||
      (x1 >= kLineScreenWidth && x2 >= kLineScreenWidth) ||
      (y1 >= kLineScreenHeight && y2 >= kLineScreenHeight)) {
    return out;
  }
  constexpr int32_t kNear = 4096;  // keeps every product below within 32 bits
  if (major > kNear || x1 < -kNear || x1 > kNear || y1 < -kNear || y1 > kNear) {
    WalkLine(x1, y1, x2, y2, [&out](int32_t offset) { *out++ = static_cast<uint16_t>(offset); });
    return out;
  }
  const int32_t a1 = x_major ? x1 : y1;
  const int32_t b1 = x_major ? y1 : x1;
  const int32_t sign_a = x_major ? sign_x : sign_y;
  const int32_t sign_b = x_major ? sign_y : sign_x;
  const int32_t size_a = x_major ? kLineScreenWidth : kLineScreenHeight;
  const int32_t size_b = x_major ? kLineScreenHeight : kLineScreenWidth;
  // Steps along a that keep a on the screen.
  int32_t k0 = sign_a > 0 ? -a1 : a1 - (size_a - 1);
  int32_t k1 = sign_a > 0 ? size_a - 1 - a1 : a1;
  if (k0 < 0) k0 = 0;
  if (k1 > major) k1 = major;
  // Steps along b (d of them by pixel k) that keep b on the screen: d in [d0, d1].
  const int32_t d0 = sign_b > 0 ? -b1 : b1 - (size_b - 1);
  const int32_t d1 = sign_b > 0 ? size_b - 1 - b1 : b1;
  if (minor == 0) {
    if (d0 > 0 || d1 < 0) return out;
  } else {
    const int32_t first = CeilDiv(d0 * major - half, minor);
    const int32_t last = FloorDiv((d1 + 1) * major - 1 - half, minor);
    k0 = first > k0 ? first : k0;
    k1 = last < k1 ? last : k1;
  }
  if (k0 > k1) return out;
  const int32_t sum = half + k0 * minor;
  const int32_t steps_b = sum / major;
  const int32_t a = a1 + sign_a * k0;
  const int32_t b = b1 + sign_b * steps_b;
  const int32_t offset = x_major ? b * kLineScreenWidth + a : a * kLineScreenWidth + b;
  return StepOffsets(offset, sum - steps_b * major - major, minor, major, straight, diagonal,
                     k1 - k0 + 1, out);
}

uint16_t* WalkLinesOffsets(const LogoLine* lines, std::size_t count, uint16_t* out,
                           const uint16_t* limit, bool& complete) {
  complete = true;
  for (const LogoLine* line = lines; line != lines + count; ++line) {
    int32_t x1 = line->x1, y1 = line->y1, x2 = line->x2, y2 = line->y2;
    if (limit - out < kLineScreenWidth) {
      const int32_t length_x = x2 > x1 ? x2 - x1 : x1 - x2;
      const int32_t length_y = y2 > y1 ? y2 - y1 : y1 - y2;
      if ((length_x > length_y ? length_x : length_y) + 1 > limit - out) {
        complete = false;
        return out;
      }
    }
    if (!(static_cast<uint32_t>(x1) < kLineScreenWidth &&
          static_cast<uint32_t>(x2) < kLineScreenWidth &&
          static_cast<uint32_t>(y1) < kLineScreenHeight &&
          static_cast<uint32_t>(y2) < kLineScreenHeight)) {
      out = WalkLineOffsets(line->x1, line->y1, line->x2, line->y2, out);
      continue;
    }
    // Both ends on the screen: WalkLineOffsets' set-up and loop in one, the set-up in registers.
    int32_t straight, diagonal, scratch;
    asm volatile(
        "subl %%eax, %%ecx\n\t"  // dx
        "subl %%ebx, %%edx\n\t"  // dy
        "imull $320, %%ebx, %%ebx\n\t"
        "addl %%eax, %%ebx\n\t"  // the first offset
        "movl $1, %%eax\n\t"     // the step across, negative for a negative dx
        "testl %%ecx, %%ecx\n\t"
        "jns 1f\n\t"
        "negl %%ecx\n\t"
        "negl %%eax\n\t"
        "1:\n\t"
        "movl $320, %%esi\n\t"  // the step down
        "testl %%edx, %%edx\n\t"
        "jns 2f\n\t"
        "negl %%edx\n\t"
        "negl %%esi\n\t"
        "2:\n\t"
        "cmpl %%edx, %%ecx\n\t"
        "jg 3f\n\t"
        // Along y (equal lengths too): major dy, minor dx.
        "movl %%esi, %[straight]\n\t"
        "addl %%eax, %%esi\n\t"
        "movl %%esi, %[diagonal]\n\t"
        "movl %%edx, %%esi\n\t"
        "jmp 4f\n\t"
        // Along x: major dx, minor dy.
        "3:\n\t"
        "movl %%eax, %[straight]\n\t"
        "addl %%esi, %%eax\n\t"
        "movl %%eax, %[diagonal]\n\t"
        "movl %%ecx, %%esi\n\t"
        "movl %%edx, %%ecx\n\t"
        // esi major, ecx minor, ebx the first offset.
        "4:\n\t"
        "movl %%ebx, %%eax\n\t"
        "movl %%ecx, %%ebx\n\t"
        "movl %%esi, %%edx\n\t"
        "shrl $1, %%edx\n\t"
        "subl %%esi, %%edx\n\t"             // the error term less the major length
        "leal 2(%%edi,%%esi,2), %%edi\n\t"  // the end: major + 1 offsets
        "movl %%esi, %%ecx\n\t"
        "notl %%ecx\n\t"  // -(major + 1), counting up to 0
        "5:\n\t"
        "movw %%ax, (%%edi,%%ecx,2)\n\t"
        "addl %%ebx, %%edx\n\t"
        "jns 6f\n\t"
        "addl %[straight], %%eax\n\t"
        "incl %%ecx\n\t"
        "jnz 5b\n\t"
        "jmp 7f\n\t"
        "6:\n\t"
        "subl %%esi, %%edx\n\t"
        "addl %[diagonal], %%eax\n\t"
        "incl %%ecx\n\t"
        "jnz 5b\n\t"
        "7:"
        : "+D"(out), "+a"(x1), "+b"(y1), "+c"(x2), "+d"(y2),
          "=&S"(scratch), [straight] "=m"(straight), [diagonal] "=m"(diagonal)
        :
        : "cc", "memory");
  }
  return out;
}

void ScatterPixels(const uint16_t* offsets, std::size_t count, uint8_t* buffer, uint8_t colour) {
  // The first count % 8 one at a time, then eight to a turn of the loop.
  uint32_t count_ones = count % 8;
  uint32_t count_eights = count / 8;
  asm volatile(
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "1:\n\t"
      "movzwl (%%esi), %%ebx\n\t"
      "addl $2, %%esi\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "decl %%ecx\n\t"
      "jnz 1b\n\t"
      "2:\n\t"
      "testl %%edx, %%edx\n\t"
      "jz 4f\n\t"
      "3:\n\t"
      "movzwl (%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 2(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 4(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 6(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 8(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 10(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 12(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "movzwl 14(%%esi), %%ebx\n\t"
      "movb %%al, (%%edi,%%ebx)\n\t"
      "addl $16, %%esi\n\t"
      "decl %%edx\n\t"
      "jnz 3b\n\t"
      "4:"
      : "+S"(offsets), "+c"(count_ones), "+d"(count_eights)
      : "D"(buffer), "a"(colour)
      : "ebx", "cc", "memory");
}

}  // namespace logo
