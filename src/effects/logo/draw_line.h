// The line rasterizer of the logo: an error-term walk from the first end point to the second,
// both included, every pixel tested against the 320 x 200 screen.
//   DrawLine(-10, 5, 10, 5, frame_buffer, 1);   // sets x = 0..10 of row 5
#pragma once

#include <cstddef>
#include <cstdint>

namespace logo {

// Draws the line (x1, y1)-(x2, y2) in colour into buffer (320 x 200 bytes, row stride 320).
// Off-screen pixels are skipped but still walked. A line and its reverse may differ where the
// exact line passes half-way between two pixels: the walk always starts at (x1, y1).
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer, uint8_t colour);

}  // namespace logo
