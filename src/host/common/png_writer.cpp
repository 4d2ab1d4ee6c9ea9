/*
 * Turns a 6-bit DAC palette into 8-bit colours, and encodes or decodes 8-bit indexed PNGs held in
 * memory through libpng. Writing appends libpng's output to a byte vector through AppendBytes.
 * Reading feeds libpng from a vector through a ReadCursor that ReadBytes advances. Each entry
 * point sets a setjmp point before libpng can fail, so a libpng error jumps back, frees the
 * structs and returns an empty vector or false.
 */
#include "host/common/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace host {

Palette8 PaletteOf(const std::array<pc::Rgb6, 256>& dac) {
  Palette8 out{};
  for (size_t i = 0; i < dac.size(); ++i) {
    out[i] = {pc::Vga::Widen(dac[i].red), pc::Vga::Widen(dac[i].green),
              pc::Vga::Widen(dac[i].blue)};
  }
  return out;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

struct ReadCursor {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to ReadPng's setjmp, so the copy below never reads past
  // the end of the bytes.
  if (cursor->position + length > cursor->bytes->size()) png_error(png, "truncated");
  std::memcpy(data, cursor->bytes->data() + cursor->position, length);
  cursor->position += length;
}

// Reads the PNG's header chunks, then lets `body` read what it needs; false when libpng finds
// the bytes unreadable (it jumps back here) or when `body` refuses them.
template <typename Body>
bool ReadPng(const std::vector<uint8_t>& bytes, Body&& body) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadCursor cursor{&bytes, 0};
  // An error raised in any later libpng call lands here, with png and info still to be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &cursor, ReadBytes);
  png_read_info(png, info);
  const bool ok = body(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const uint8_t* pixels, int width, int height, int stride,
                                      const Palette8& palette, const PixelDensity* density) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On any libpng error the partly written bytes are dropped and the caller gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  // A picture of long runs of few indexes: unfiltered rows and run-length matches at the fastest
  // level compress it four times faster than the defaults, for files a few per cent larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // All 256 entries are written, whether or not the pixels use them.
  png_color colours[256];
  for (size_t i = 0; i < 256; ++i) {
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  png_set_PLTE(png, info, colours, 256);
  if (density != nullptr) {
    // With an unknown unit the two numbers give only the pixel's shape: across 6 and down 5
    // describe pixels 1.2 times as tall as they are wide.
    png_set_pHYs(png, info, density->across, density->down, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Each row is `width` bytes taken from offset y * stride, so the rows may sit inside a wider
    // buffer.
    png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool ReadPixelDensity(const std::vector<uint8_t>& bytes, PixelDensity& density) {
  return ReadPng(bytes, [&](png_structp png, png_infop info) {
    png_uint_32 across = 0, down = 0;
    int unit = 0;
    // A PNG without a pHYs chunk gives 0 here, and `density` is left as it was.
    if (png_get_pHYs(png, info, &across, &down, &unit) == 0) return false;
    density = {across, down};
    return true;
  });
}

bool DecodeIndexedPng(const std::vector<uint8_t>& bytes, int& width, int& height,
                      std::vector<uint8_t>& pixels, Palette8& palette) {
  return ReadPng(bytes, [&](png_structp png, png_infop info) {
    // Only 8-bit palette images are accepted; anything else returns false before any output is
    // touched.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8) {
      return false;
    }
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // Cleared first, so the entries past the file's palette count stay black.
    palette = {};
    for (int i = 0; i < count && i < 256; ++i) {
      palette[static_cast<size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
    }
    // One byte per pixel: with 8-bit palette data and no transforms set, each png_read_row fills
    // exactly `width` bytes.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      png_read_row(png, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                   nullptr);
    }
    return true;
  });
}

}  // namespace host
