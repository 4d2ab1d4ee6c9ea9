#include "host/common/scaler.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Two pixels of rows that a boundary splits, mixed by area (w0 + w1 = kPictureHeight).
template <class Format>
[[gnu::always_inline]] inline typename Format::Pixel MixTwo(typename Format::Pixel a,
                                                            typename Format::Pixel b, uint64_t w0,
                                                            uint64_t w1) {
  constexpr size_t kChannels = Format::kChannels;
  const uint64_t sum = w0 * Format::Spread(a) + w1 * Format::Spread(b);
  uint32_t channels[kChannels];
  for (size_t c = 0; c < kChannels; ++c) {
    const auto lane = static_cast<uint32_t>((sum >> (16 * c)) & 0xFFFFu);
    channels[kChannels - 1 - c] = (lane + kPictureHeight / 2) / kPictureHeight;
  }
  return Format::Make(channels);
}

// Picture columns [from, to) of two rows mixed by area (w0 + w1 = kPictureHeight), each channel
// rounded as MixTwo rounds it, two pixels (eight 16-bit lanes) at a time: every product and sum
// fits 16 bits (255 x 200 + 100), and a pixel both rows share comes out as it went in.
void MixRows(const uint8_t* in, const uint8_t* below, const uint32_t* palette, uint32_t w0,
             uint32_t w1, size_t from, size_t to, uint32_t* narrow) {
  using Bytes = uint8_t __attribute__((vector_size(8)));
  using Lanes = uint16_t __attribute__((vector_size(16)));
  const auto weight0 = static_cast<uint16_t>(w0);
  const auto weight1 = static_cast<uint16_t>(w1);
  size_t x = from;
  for (; x + 2 <= to; x += 2) {
    const uint32_t a[2] = {palette[in[x]], palette[in[x + 1]]};
    const uint32_t b[2] = {palette[below[x]], palette[below[x + 1]]};
    Bytes a_bytes, b_bytes;
    std::memcpy(&a_bytes, a, sizeof a_bytes);
    std::memcpy(&b_bytes, b, sizeof b_bytes);
    const Lanes sum = __builtin_convertvector(a_bytes, Lanes) * weight0 +
                      __builtin_convertvector(b_bytes, Lanes) * weight1 +
                      static_cast<uint16_t>(kPictureHeight / 2);
    const Bytes mixed = __builtin_convertvector(sum / static_cast<uint16_t>(kPictureHeight), Bytes);
    std::memcpy(&narrow[x], &mixed, sizeof mixed);
    narrow[x] |= kBlack;
    narrow[x + 1] |= kBlack;
  }
  if (x < to) narrow[x] = MixTwo<Argb>(palette[in[x]], palette[below[x]], w0, w1);
}

// View columns [first, stop) where each picture column is `times` view columns: the colour of
// picture column x (colour(x)) repeated; the usual factors spelled out for the compiler.
template <size_t kTimes, class Colour>
void RepeatBy(const Colour& colour, size_t column, size_t count, uint32_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = colour(column + i);
    for (size_t j = 0; j < kTimes; ++j) out[i * kTimes + j] = p;
  }
}

template <class Colour>
void Widen(const Colour& colour, int first, int stop, int times, uint32_t* dst) {
  // A part of a picture column at either end, whole picture columns between.
  int x = first;
  auto column = static_cast<size_t>(x / times);
  const int head_end = std::min(stop, (x / times + 1) * times);
  for (const uint32_t p = colour(column++); x < head_end; ++x) dst[x] = p;
  const auto whole = static_cast<size_t>((stop - x) / times);
  uint32_t* out = dst + x;
  switch (times) {
    case 1:
      RepeatBy<1>(colour, column, whole, out);
      break;
    case 2:
      RepeatBy<2>(colour, column, whole, out);
      break;
    case 3:
      RepeatBy<3>(colour, column, whole, out);
      break;
    case 4:
      RepeatBy<4>(colour, column, whole, out);
      break;
    case 5:
      RepeatBy<5>(colour, column, whole, out);
      break;
    case 6:
      RepeatBy<6>(colour, column, whole, out);
      break;
    default:
      for (size_t i = 0; i < whole; ++i) {
        std::fill_n(out + i * static_cast<size_t>(times), times, colour(column + i));
      }
  }
  x += static_cast<int>(whole) * times;
  column += whole;
  if (x < stop) {
    for (const uint32_t p = colour(column); x < stop; ++x) dst[x] = p;
  }
}

}  // namespace

Scaler::Scaler(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) throw std::invalid_argument("scaler: empty output");
  view_ = AspectFit(width, height);
  columns_ = Spans(kPictureWidth, view_.width, weights_);
  rows_ = Spans(kPictureHeight, view_.height, weights_);
  for (size_t x = 0; x < columns_.size(); ++x) {
    if (columns_[x].count > 1) mixed_columns_.push_back(x);
  }
  if (view_.width % kPictureWidth == 0) whole_columns_ = view_.width / kPictureWidth;
  // Picture column i covers [i * view, (i + 1) * view) and output column j covers
  // [j * picture, (j + 1) * picture) on a common scale (see Spans).
  const int64_t v = view_.width;
  for (int64_t i = 0; i <= kPictureWidth; ++i) {
    first_showing_.push_back(view_.x + static_cast<int>(i * v / kPictureWidth));
    end_showing_.push_back(view_.x + static_cast<int>((i * v + kPictureWidth - 1) / kPictureWidth));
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
      const auto* a = rows[0];
      const auto* b = rows[1];
      for (size_t x = 0; x < view_width; ++x) {
        // A plain area, as most of the show is: the mix is the pixel.
        dst[x] = a[x] == b[x] ? a[x] : MixTwo<Format>(a[x], b[x], w[0], w[1]);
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

// The same sums as Run, taken straight from the indexes: a view column inside one picture column
// is that column of the row at the picture's width (one picture row, or the rows it straddles
// mixed and rounded once); a column across a boundary sums its whole area and rounds once.
void Scaler::ScaleRow(const uint8_t* pixels, const uint32_t* palette, int row, int begin, int end,
                      uint32_t* line) const {
  begin = std::max(begin, 0);
  end = std::min(end, width_);
  if (begin >= end) return;
  if (row < view_.y || row >= view_.y + view_.height) {
    std::fill(line + begin, line + end, kBlack);
    return;
  }
  const int left = view_.x;
  const int right = view_.x + view_.width;
  if (begin < left) std::fill(line + begin, line + std::min(end, left), kBlack);
  if (end > right) std::fill(line + std::max(begin, right), line + end, kBlack);
  const int first = std::max(begin, left) - left;  // view columns [first, stop)
  const int stop = std::min(end, right) - left;
  if (first >= stop) return;

  const Span& rows = rows_[static_cast<size_t>(row - view_.y)];
  const uint32_t* w = &weights_[rows.weight_index];
  const auto count = static_cast<size_t>(rows.count);
  const auto from = static_cast<size_t>(columns_[static_cast<size_t>(first)].first);
  const Span& last = columns_[static_cast<size_t>(stop - 1)];
  const auto to = static_cast<size_t>(last.first + last.count);
  const uint8_t* in = pixels + static_cast<size_t>(rows.first) * kPictureWidth;
  const uint8_t* below = in + kPictureWidth;
  const auto one_row = [in, palette](size_t x) { return palette[in[x]]; };
  uint32_t* dst = line + left;
  if (whole_columns_ > 0 && count == 1) {
    // The usual window's usual row: straight from the indexes into the image.
    Widen(one_row, first, stop, whole_columns_, dst);
    return;
  }

  // A row across more than two picture rows belongs to a view shorter than the picture, and so,
  // at 4:3, narrower too: each of its columns straddles picture columns and sums its whole area
  // below. Rows inside one or two picture rows are first made at the picture's width, [from, to).
  std::array<uint32_t, kPictureWidth> narrow;
  if (count == 1) {
    for (size_t x = from; x < to; ++x) narrow[x] = one_row(x);
  } else if (count == 2) {
    MixRows(in, below, palette, w[0], w[1], from, to, narrow.data());
  }
  if (whole_columns_ > 0 && count <= 2) {
    Widen([&narrow](size_t x) { return narrow[x]; }, first, stop, whole_columns_, dst);
    return;
  }
  for (int x = first; x < stop; ++x) {
    const Span& span = columns_[static_cast<size_t>(x)];
    if (span.count == 1 && count <= 2) {
      dst[x] = narrow[static_cast<size_t>(span.first)];
      continue;
    }
    const uint32_t* wc = &weights_[span.weight_index];
    uint32_t channels[Argb::kChannels];
    for (size_t c = 0; c < Argb::kChannels; ++c) {
      uint32_t sum = 0;
      for (size_t k = 0; k < count; ++k) {
        const uint8_t* cell = in + k * kPictureWidth + static_cast<size_t>(span.first);
        for (size_t i = 0; i < static_cast<size_t>(span.count); ++i) {
          sum += w[k] * wc[i] * Argb::Channel(palette[cell[i]], c);
        }
      }
      channels[c] = (sum + kPictureArea / 2) / kPictureArea;
    }
    dst[x] = Argb::Make(channels);
  }
}

Interval Scaler::ColumnsShowing(int first, int end) const {
  first = std::max(first, 0);
  end = std::min(end, kPictureWidth);
  if (first >= end) return {view_.x, view_.x};
  return {first_showing_[static_cast<size_t>(first)], end_showing_[static_cast<size_t>(end)]};
}

Interval Scaler::PictureRows(int row) const {
  if (row < view_.y || row >= view_.y + view_.height) return {};
  const Span& span = rows_[static_cast<size_t>(row - view_.y)];
  return {span.first, span.first + span.count};
}

}  // namespace host
