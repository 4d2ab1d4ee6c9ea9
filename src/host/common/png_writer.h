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

std::vector<uint8_t> EncodeIndexedPng(const uint8_t* pixels, int width, int height, int stride,
                                      const Palette8& palette);

// Reads an indexed PNG back (for tests and tools): pixels and palette. False if unreadable.
bool DecodeIndexedPng(const std::vector<uint8_t>& png, int& width, int& height,
                      std::vector<uint8_t>& pixels, Palette8& palette);

}  // namespace host
