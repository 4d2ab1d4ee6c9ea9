// Indexed 8-bit PNG files of the VGA picture.
//   std::vector<uint8_t> png = host::EncodeIndexedPng(pixels, 320, 200, 320, host::PaletteOf(dac));
//   host::WriteFile("frame.png", png);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "pc/vga.h"

namespace host {

struct Rgb8 {
  uint8_t red, green, blue;
};
using Palette8 = std::array<Rgb8, 256>;

// The DAC as 8-bit colours: each 6-bit component v becomes round(v * 255 / 63).
Palette8 PaletteOf(const std::array<pc::Rgb6, 256>& dac);

// How many pixels make the same length across as down (a pHYs chunk without a unit): the VGA's
// 320 x 200 fills a 4:3 screen, so its pixels are 5 wide to 6 tall, 6 across to 5 down.
struct PixelDensity {
  uint32_t across = 1;
  uint32_t down = 1;
};
inline constexpr PixelDensity kVgaPixelDensity{6, 5};

// Without a density the file has no pHYs chunk and viewers show square pixels.
std::vector<uint8_t> EncodeIndexedPng(const uint8_t* pixels, int width, int height, int stride,
                                      const Palette8& palette,
                                      const PixelDensity* density = nullptr);

// The pHYs chunk of a PNG (for tests and tools); false when it has none or is unreadable.
bool ReadPixelDensity(const std::vector<uint8_t>& png, PixelDensity& density);

// Reads an indexed PNG back (for tests and tools): pixels and palette. False if unreadable.
bool DecodeIndexedPng(const std::vector<uint8_t>& png, int& width, int& height,
                      std::vector<uint8_t>& pixels, Palette8& palette);

}  // namespace host
