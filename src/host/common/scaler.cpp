#include "host/common/scaler.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {

constexpr uint32_t kPictureArea = kPicturePixels;
constexpr uint32_t kBlack = 0xFF000000u;

// The pixel formats the scaler reads and writes, channel by channel.
struct Plane {
  using Pixel = uint8_t;
  static constexpr size_t kChannels = 1;
  static uint32_t Channel(Pixel p, size_t) { return p; }
  static Pixel Opaque(Pixel p) { return p; }
  static uint64_t Spread(Pixel p) { return p; }
  static Pixel Make(const uint32_t* channels) { return static_cast<Pixel>(channels[0]); }
};

struct Argb {
  using Pixel = uint32_t;
  static constexpr size_t kChannels = 3;  // red, green, blue; alpha is opaque
  static uint32_t Channel(Pixel p, size_t c) { return (p >> (16 - 8 * c)) & 0xFFu; }
  static Pixel Opaque(Pixel p) { return p | 0xFF000000u; }
  // Each channel in a 16-bit lane (blue lowest), room for a sum of 200 weighted values.
  static uint64_t Spread(Pixel p) {
    return uint64_t{(p >> 16) & 0xFFu} << 32 | uint64_t{(p >> 8) & 0xFFu} << 16 | (p & 0xFFu);
  }
  static Pixel Make(const uint32_t* channels) {
    return 0xFF000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
  }
};

}  // namespace

Scaler::Scaler(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) throw std::invalid_argument("scaler: empty output");
  view_ = AspectFit(width, height);
  columns_ = Spans(kPictureWidth, view_.width, weights_);
  rows_ = Spans(kPictureHeight, view_.height, weights_);
  for (size_t x = 0; x < columns_.size(); ++x) {
    if (columns_[x].count > 1) mixed_columns_.push_back(x);
  }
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

// A column inside one source pixel is that pixel, and its weighted sum is kPictureWidth times the
// pixel; so a row that mixes source rows mixes such columns from the finished pixels, dividing by
// kPictureHeight what the full sums would divide by kPictureArea, with the same result. Only the
// columns across a boundary keep their full sums.
template <class Format>
void Scaler::Run(const typename Format::Pixel* source, typename Format::Pixel* out, size_t stride,
                 typename Format::Pixel bar, std::vector<typename Format::Pixel>& plain_rows) {
  constexpr size_t kChannels = Format::kChannels;
  const size_t view_width = static_cast<size_t>(view_.width);
  const size_t wide_width = mixed_columns_.size() * kChannels;
  wide_rows_.resize(static_cast<size_t>(kPictureHeight) * wide_width);
  plain_rows.resize(static_cast<size_t>(kPictureHeight) * view_width);
  uint32_t channels[kChannels];

  // Across: each source row widened to the view, finished; for the mixed columns also as sums of
  // weight * value (the weights of an output column add up to kPictureWidth).
  for (int y = 0; y < kPictureHeight; ++y) {
    const auto* in = source + y * kPictureWidth;
    auto* plain = &plain_rows[static_cast<size_t>(y) * view_width];
    for (size_t x = 0; x < view_width; ++x) plain[x] = Format::Opaque(in[columns_[x].first]);
    uint32_t* wide = wide_rows_.data() + static_cast<size_t>(y) * wide_width;
    for (size_t m = 0; m < mixed_columns_.size(); ++m) {
      const size_t x = mixed_columns_[m];
      const Span& span = columns_[x];
      const uint32_t* w = &weights_[span.weight_index];
      for (size_t c = 0; c < kChannels; ++c) {
        uint32_t sum = 0;
        for (size_t k = 0; k < static_cast<size_t>(span.count); ++k) {
          sum += w[k] * Format::Channel(in[static_cast<size_t>(span.first) + k], c);
        }
        wide[m * kChannels + c] = sum;
        channels[c] = (sum + kPictureWidth / 2) / kPictureWidth;
      }
      plain[x] = Format::Make(channels);
    }
  }

  const size_t width = static_cast<size_t>(width_);
  const size_t left = static_cast<size_t>(view_.x);
  const typename Format::Pixel* rows[kPictureHeight];
  for (int row = 0; row < height_; ++row) {
    auto* line = out + static_cast<size_t>(row) * stride;
    if (row < view_.y || row >= view_.y + view_.height) {
      std::fill_n(line, width, bar);
      continue;
    }
    std::fill_n(line, left, bar);
    std::fill(line + left + view_width, line + width, bar);
    // Down: a row inside one source row is that row; one across a boundary mixes them by area.
    const Span& span = rows_[static_cast<size_t>(row - view_.y)];
    auto* dst = line + left;
    if (span.count == 1) {
      std::copy_n(&plain_rows[static_cast<size_t>(span.first) * view_width], view_width, dst);
      continue;
    }
    const uint32_t* w = &weights_[span.weight_index];
    const auto count = static_cast<size_t>(span.count);
    for (size_t k = 0; k < count; ++k) {
      rows[k] = &plain_rows[(static_cast<size_t>(span.first) + k) * view_width];
    }
    if (count == 2) {  // the usual boundary, when the view is taller than the picture
      const auto w0 = static_cast<uint64_t>(w[0]), w1 = static_cast<uint64_t>(w[1]);
      const auto* a = rows[0];
      const auto* b = rows[1];
      for (size_t x = 0; x < view_width; ++x) {
        if (a[x] == b[x]) {  // a plain area, as most of the show is: the mix is the pixel
          dst[x] = a[x];
          continue;
        }
        const uint64_t sum = w0 * Format::Spread(a[x]) + w1 * Format::Spread(b[x]);
        for (size_t c = 0; c < kChannels; ++c) {
          const auto lane = static_cast<uint32_t>((sum >> (16 * c)) & 0xFFFFu);
          channels[kChannels - 1 - c] = (lane + kPictureHeight / 2) / kPictureHeight;
        }
        dst[x] = Format::Make(channels);
      }
    } else {
      for (size_t x = 0; x < view_width; ++x) {
        for (size_t c = 0; c < kChannels; ++c) {
          uint32_t sum = 0;
          for (size_t k = 0; k < count; ++k) sum += w[k] * Format::Channel(rows[k][x], c);
          channels[c] = (sum + kPictureHeight / 2) / kPictureHeight;
        }
        dst[x] = Format::Make(channels);
      }
    }
    const uint32_t* wide = wide_rows_.data() + static_cast<size_t>(span.first) * wide_width;
    for (size_t m = 0; m < mixed_columns_.size(); ++m) {
      for (size_t c = 0; c < kChannels; ++c) {
        uint32_t sum = 0;
        for (size_t k = 0; k < count; ++k) sum += w[k] * wide[k * wide_width + m * kChannels + c];
        channels[c] = (sum + kPictureArea / 2) / kPictureArea;
      }
      dst[mixed_columns_[m]] = Format::Make(channels);
    }
  }
}

void Scaler::ScalePlane(const uint8_t* source, uint8_t* out, size_t stride, uint8_t bar) {
  Run<Plane>(source, out, stride, bar, plain_bytes_);
}

void Scaler::Scale(const uint32_t* source, uint32_t* out, size_t pitch) {
  Run<Argb>(source, out, pitch, kBlack, plain_argb_);
}

}  // namespace host
