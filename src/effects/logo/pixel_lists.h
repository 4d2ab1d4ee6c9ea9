// The line walk into lists of offsets, for the plain path without a vector unit (the DOS
// program's are hand-written for the 386, in i386/pixel_lists.cpp).
//   uint16_t* end = WalkLineOffsets(-10, 5, 10, 5, out);   // 11 offsets, 1600..1610
//   bool complete;
//   end = WalkLinesOffsets(lines, 158, out, out + capacity, complete);
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/logo/logo_lines.h"

namespace logo {

// WalkLine's offsets written from out on, in drawing order; returns the end of what it wrote.
uint16_t* WalkLineOffsets(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* out);

// WalkLineOffsets for each line in turn, from out on. A line whose major length + 1 does not
// fit below limit (so that it could overflow) stops the walk with complete false; the end of
// what was written is returned either way.
uint16_t* WalkLinesOffsets(const LogoLine* lines, std::size_t count, uint16_t* out,
                           const uint16_t* limit, bool& complete);

}  // namespace logo
