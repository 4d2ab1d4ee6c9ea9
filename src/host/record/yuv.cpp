#include "host/record/yuv.h"

#include <stdexcept>

namespace host {

namespace {

// BT.709 (Kr = 0.2126, Kb = 0.0722) scaled to the limited range, in 1/65536: Y' takes 219/255 of
// the luma weights, Cb and Cr 224/255 of the colour differences. Cb's and Cr's weights each add
// up to 0, so greys carry no colour.
constexpr int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int32_t kCbR = -6596, kCbG = -22188, kCbB = 28784;
constexpr int32_t kCrR = 28784, kCrG = -26145, kCrB = -2639;

uint8_t Mix(int32_t offset, int32_t wr, int32_t wg, int32_t wb, int32_t r, int32_t g, int32_t b) {
  return static_cast<uint8_t>(offset + ((wr * r + wg * g + wb * b + 32768) >> 16));
}

}  // namespace

YCbCr ToYCbCr(uint32_t argb) {
  const auto r = static_cast<int32_t>((argb >> 16) & 0xFF);
  const auto g = static_cast<int32_t>((argb >> 8) & 0xFF);
  const auto b = static_cast<int32_t>(argb & 0xFF);
  return {Mix(16, kYr, kYg, kYb, r, g, b), Mix(128, kCbR, kCbG, kCbB, r, g, b),
          Mix(128, kCrR, kCrG, kCrB, r, g, b)};
}

Yuv420Scaler::Yuv420Scaler(int width, int height, Look look)
    : look_(look), luma_(width, height), chroma_(width / 2, height / 2) {
  // Bars would fall on different columns in the full and the half planes.
  if (width % 2 != 0 || height % 2 != 0 || width * 3 != height * 4) {
    throw std::invalid_argument("video frames are 4:3 with even sizes");
  }
}

void Yuv420Scaler::Scale(const Picture& picture, uint8_t* out) {
  std::array<YCbCr, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = ToYCbCr(pc::Vga::ToArgb(picture.dac[i]));
  }
  for (size_t i = 0; i < y_.size(); ++i) {
    const YCbCr& c = colours[picture.pixels[i]];
    y_[i] = c.y;
    cb_[i] = c.cb;
    cr_[i] = c.cr;
  }
  const YCbCr black;
  const size_t luma_bytes = luma_.pixel_count();
  const size_t chroma_bytes = chroma_.pixel_count();
  const auto chroma_stride = static_cast<size_t>(chroma_.width());
  switch (look_) {
    case Look::kSharp:
      luma_.ScalePlane(y_.data(), out, static_cast<size_t>(luma_.width()), black.y);
      chroma_.ScalePlane(cb_.data(), out + luma_bytes, chroma_stride, black.cb);
      chroma_.ScalePlane(cr_.data(), out + luma_bytes + chroma_bytes, chroma_stride, black.cr);
      break;
  }
}

}  // namespace host
