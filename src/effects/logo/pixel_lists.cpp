// The walk into a list of offsets and the list back into pixels, in C++ (the DOS program has
// its own in i386/).
#include "effects/logo/pixel_lists.h"

#include "effects/logo/draw_line.h"

namespace logo {

uint16_t* WalkLineOffsets(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* out) {
  WalkLine(x1, y1, x2, y2, [&out](int32_t offset) { *out++ = static_cast<uint16_t>(offset); });
  return out;
}

uint16_t* WalkLinesOffsets(const LogoLine* lines, std::size_t count, uint16_t* out,
                           const uint16_t* limit, bool& complete) {
  complete = true;
  for (std::size_t i = 0; i < count; ++i) {
    const LogoLine& line = lines[i];
    // A line has at most one on-screen pixel per step along its major axis, so at most 320;
    // only near the limit does a line need measuring.
    if (limit - out < kLineScreenWidth) {
      const int32_t length_x = line.x2 > line.x1 ? line.x2 - line.x1 : line.x1 - line.x2;
      const int32_t length_y = line.y2 > line.y1 ? line.y2 - line.y1 : line.y1 - line.y2;
      if ((length_x > length_y ? length_x : length_y) + 1 > limit - out) {
        complete = false;
        return out;
      }
    }
    out = WalkLineOffsets(line.x1, line.y1, line.x2, line.y2, out);
  }
  return out;
}

void ScatterPixels(const uint16_t* offsets, std::size_t count, uint8_t* buffer, uint8_t colour) {
  for (std::size_t k = 0; k < count; ++k) buffer[offsets[k]] = colour;
}

}  // namespace logo
