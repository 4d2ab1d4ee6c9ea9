#include "host/common/scaler.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kSourceArea = Scaler::kSourceWidth * Scaler::kSourceHeight;

}  // namespace

Scaler::Scaler(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) throw std::invalid_argument("scaler: empty output");
  // The largest 4:3 rectangle that fits, rounded to whole pixels.
  if (static_cast<int64_t>(width) * 3 >= static_cast<int64_t>(height) * 4) {
    view_height_ = height;
    view_width_ = std::clamp((4 * height + 1) / 3, 1, width);
  } else {
    view_width_ = width;
    view_height_ = std::clamp((3 * width + 2) / 4, 1, height);
  }
  view_x_ = (width - view_width_) / 2;
  view_y_ = (height - view_height_) / 2;
  columns_ = Spans(kSourceWidth, view_width_, weights_);
  rows_ = Spans(kSourceHeight, view_height_, weights_);
  wide_rows_.resize(static_cast<size_t>(kSourceHeight) * static_cast<size_t>(view_width_));
  plain_rows_.resize(wide_rows_.size());
}

// Source pixel i covers [i * view, (i + 1) * view) and output pixel j covers
// [j * source, (j + 1) * source) on a common scale, so every overlap is a whole number.
std::vector<Scaler::Span> Scaler::Spans(int source_size, int view_size,
                                        std::vector<uint32_t>& weights) {
  std::vector<Span> spans(static_cast<size_t>(view_size));
  const int64_t s = source_size;
  const int64_t v = view_size;
  for (int64_t j = 0; j < v; ++j) {
    const int64_t begin = j * s;
    const int64_t end = (j + 1) * s;
    Span& span = spans[static_cast<size_t>(j)];
    span.first = static_cast<int>(begin / v);
    span.count = static_cast<int>((end - 1) / v) - span.first + 1;
    span.weight_index = weights.size();
    for (int64_t i = span.first; i < span.first + span.count; ++i) {
      weights.push_back(static_cast<uint32_t>(std::min((i + 1) * v, end) - std::max(i * v, begin)));
    }
  }
  return spans;
}

void Scaler::ScalePlane(const uint8_t* source, uint8_t* out, size_t stride, uint8_t bar) {
  const size_t view_width = static_cast<size_t>(view_width_);

  // Across: each source row widened to the view, as sums of weight * value (the weights of an
  // output column add up to kSourceWidth), and finished for rows that need no mixing.
  for (int y = 0; y < kSourceHeight; ++y) {
    const uint8_t* in = source + y * kSourceWidth;
    uint32_t* wide = &wide_rows_[static_cast<size_t>(y) * view_width];
    uint8_t* plain = &plain_rows_[static_cast<size_t>(y) * view_width];
    for (size_t x = 0; x < view_width; ++x) {
      const Span& span = columns_[x];
      const uint32_t* w = &weights_[span.weight_index];
      uint32_t sum = 0;
      for (int k = 0; k < span.count; ++k) sum += w[k] * in[span.first + k];
      wide[x] = sum;
      plain[x] = static_cast<uint8_t>((sum + kSourceWidth / 2) / kSourceWidth);
    }
  }

  const size_t width = static_cast<size_t>(width_);
  const size_t left = static_cast<size_t>(view_x_);
  for (int row = 0; row < height_; ++row) {
    uint8_t* line = out + static_cast<size_t>(row) * stride;
    if (row < view_y_ || row >= view_y_ + view_height_) {
      std::fill_n(line, width, bar);
      continue;
    }
    std::fill_n(line, left, bar);
    std::fill(line + left + view_width, line + width, bar);
    // Down: a row inside one source row is that row; one across a boundary mixes them by area.
    const Span& span = rows_[static_cast<size_t>(row - view_y_)];
    uint8_t* dst = line + left;
    if (span.count == 1) {
      std::copy_n(&plain_rows_[static_cast<size_t>(span.first) * view_width], view_width, dst);
      continue;
    }
    const uint32_t* w = &weights_[span.weight_index];
    const uint32_t* wide = &wide_rows_[static_cast<size_t>(span.first) * view_width];
    for (size_t x = 0; x < view_width; ++x) {
      uint32_t sum = 0;
      for (size_t k = 0; k < static_cast<size_t>(span.count); ++k) {
        sum += w[k] * wide[k * view_width + x];
      }
      dst[x] = static_cast<uint8_t>((sum + kSourceArea / 2) / kSourceArea);
    }
  }
}

void Scaler::Scale(const uint32_t* source, uint32_t* out) {
  constexpr size_t kSourcePixels = kSourceArea;
  const size_t pixels = pixel_count();
  channels_in_.resize(3 * kSourcePixels);
  channels_out_.resize(3 * pixels);
  for (size_t i = 0; i < kSourcePixels; ++i) {
    channels_in_[i] = static_cast<uint8_t>(source[i] >> 16);
    channels_in_[kSourcePixels + i] = static_cast<uint8_t>(source[i] >> 8);
    channels_in_[2 * kSourcePixels + i] = static_cast<uint8_t>(source[i]);
  }
  for (size_t c = 0; c < 3; ++c) {
    ScalePlane(&channels_in_[c * kSourcePixels], &channels_out_[c * pixels],
               static_cast<size_t>(width_), 0);
  }
  for (size_t i = 0; i < pixels; ++i) {
    out[i] = kBlack | uint32_t{channels_out_[i]} << 16 | uint32_t{channels_out_[pixels + i]} << 8 |
             channels_out_[2 * pixels + i];
  }
}

}  // namespace host
