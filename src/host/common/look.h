// How the 320 x 200 picture looks on an output larger than itself: named once, and given to
// every path that draws it (the window's GPU and CPU paths, the recording), which each build
// the same look their own way and must agree to the rounding.
#pragma once

#include <cstdint>

namespace host {

enum class Look : uint8_t {
  // Each pixel a sharp-edged block, 1.2 times as tall as wide: the picture blown up by whole
  // multiples with nearest-neighbour, then reduced by area to the view, so only output pixels
  // that straddle a pixel edge mix the two pixels beside it. On the CPU: Scaler; on the GPU:
  // a nearest-neighbour copy into a texture of whole multiples, then a linear reduction.
  kSharp,
};

}  // namespace host
