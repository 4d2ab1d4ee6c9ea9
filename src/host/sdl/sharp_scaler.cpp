/*
 * Scales the picture in two passes. Resize works out the centred view and a tap for each view
 * column and row once. Scale first widens every picture row across into wide_, then builds each
 * view row from one or two widened rows and paints black over whatever lies outside the view.
 * Resize must run before Scale, because it sizes wide_ and the tap tables.
 */
#include "host/sdl/sharp_scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace host {

namespace {

// a * w + b * (256 - w) per component, in 256ths; alpha stays opaque.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  // Red and blue are weighted in a single multiply. Each product is at most 255 * 256, which fits
  // in 16 bits, so neither channel carries into the other.
  const uint32_t red_blue = (((a & 0xFF00FFu) * w + (b & 0xFF00FFu) * v) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * w + (b & 0x00FF00u) * v) >> 8) & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int picture_size, int view_size) {
  // In units of 1 / view_size picture pixels: output pixel i covers [i * p, (i + 1) * p) and
  // picture pixel s covers [s * v, (s + 1) * v).
  const int64_t p = picture_size, v = view_size;
  std::vector<Tap> taps(static_cast<size_t>(view_size));
  for (int64_t i = 0; i < v; ++i) {
    const int64_t start = i * p;
    // For a 320-pixel picture in a 400-pixel view, output 1 spans [320, 640) and picture pixel 0
    // spans [0, 400). That gives first 0, inside 80 and weight 64, so a quarter of pixel 0 is
    // blended with pixel 1.
    const int64_t first = std::min(start / v, p - 1);
    const int64_t inside = std::min((first + 1) * v, start + p) - start;
    Tap& tap = taps[static_cast<size_t>(i)];
    tap.first = static_cast<int>(first);
    tap.weight = static_cast<int>((inside * 256 + p / 2) / p);
    if (first == p - 1) tap.weight = 256;  // the last pixel has no neighbour to share with
  }
  return taps;
}

void SharpScaler::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  view_ = AspectFit(width_, height_);
  columns_ = Taps(kPictureWidth, view_.width);
  rows_ = Taps(kPictureHeight, view_.height);
  wide_.assign(static_cast<size_t>(kPictureHeight) * static_cast<size_t>(view_.width), 0);
}

void SharpScaler::Scale(const uint32_t* picture, uint32_t* out, int out_pitch) const {
  // An empty view draws nothing, not even the bars.
  if (view_.width <= 0 || view_.height <= 0) return;
  const size_t view_width = static_cast<size_t>(view_.width);
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint32_t* source = picture + y * kPictureWidth;
    uint32_t* wide = wide_.data() + static_cast<size_t>(y) * view_width;
    for (size_t x = 0; x < view_width; ++x) {
      const Tap& tap = columns_[x];
      const uint32_t a = source[tap.first];
      wide[x] = tap.weight == 256
                    ? a
                    : Blend(a, source[tap.first + 1], static_cast<uint32_t>(tap.weight));
    }
  }
  auto row = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * out_pitch; };
  for (int y = 0; y < view_.y; ++y) std::fill_n(row(y), width_, 0xFF000000u);
  for (int y = view_.y + view_.height; y < height_; ++y) std::fill_n(row(y), width_, 0xFF000000u);
  for (int y = 0; y < view_.height; ++y) {
    uint32_t* line = row(view_.y + y);
    std::fill_n(line, view_.x, 0xFF000000u);
    std::fill(line + view_.x + view_.width, line + width_, 0xFF000000u);
    uint32_t* target = line + view_.x;
    const Tap& tap = rows_[static_cast<size_t>(y)];
    // Only the rows that Taps marked 256 can be the last picture row, so the second row read below
    // always lies inside wide_.
    const uint32_t* a = wide_.data() + static_cast<size_t>(tap.first) * view_width;
    if (tap.weight == 256) {
      std::memcpy(target, a, view_width * sizeof(uint32_t));
    } else {
      const uint32_t* b = a + view_width;
      const auto w = static_cast<uint32_t>(tap.weight);
      for (size_t x = 0; x < view_width; ++x) target[x] = Blend(a[x], b[x], w);
    }
  }
}

}  // namespace host
