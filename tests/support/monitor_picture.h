// Video memory as the monitor shows it: every pixel through the DAC, 0xFFRRGGBB, as the hosts'
// drawing from colour indexes must come out.
//   std::vector<uint32_t> argb = testing_support::MonitorPicture(pixels, dac);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/picture.h"
#include "pc/vga.h"

namespace testing_support {

inline std::vector<uint32_t> MonitorPicture(const uint8_t* pixels,
                                            const std::array<pc::Rgb6, 256>& dac) {
  const std::array<uint32_t, 256> colours = pc::Vga::ToArgbPalette(dac);
  std::vector<uint32_t> argb(host::kPicturePixels);
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = colours[pixels[i]];
  return argb;
}

}  // namespace testing_support
