/*
 * Draws a line by storing colour at each on-screen offset WalkLine yields.
 */
#include "effects/logo/draw_line.h"

namespace logo {

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer, uint8_t colour) {
  WalkLine(x1, y1, x2, y2, [=](int32_t offset) { buffer[offset] = colour; });
}

}  // namespace logo
