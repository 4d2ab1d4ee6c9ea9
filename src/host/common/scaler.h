// The 320x200 picture as every host shows it on the CPU: at 4:3 (see AspectFit), sharp, centred
// in any output size with black bars where the shapes differ. The window draws with it when it
// has no GPU; the recording scales each Y'CbCr plane with it.
//   host::Scaler scaler(1280, 960);
//   scaler.Scale(argb_320x200, out, pitch);    // 0xFFRRGGBB in and out; rows of `pitch` pixels
//   scaler.ScalePlane(grey_320x200, plane, stride, 16);   // one byte a pixel, any channel
//   scaler.ScaleRow(video_memory, palette, row, begin, end, line);   // indexes through a palette
// Each output pixel is the average of the picture area it covers: the same as blowing the picture
// up by whole multiples with nearest-neighbour and then reducing by area, so pixel edges stay
// sharp and only rows (or columns) that straddle a boundary mix the two pixels beside it.
// Integer arithmetic with one rounding per channel: equal pictures scale to equal bytes on every
// run, and a colour channel scales exactly as a plane of it would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/aspect_fit.h"
#include "host/common/picture.h"

namespace host {

// Output rows or columns [begin, end).
struct Interval {
  int begin = 0;
  int end = 0;
  bool empty() const { return begin >= end; }
  friend bool operator==(const Interval&, const Interval&) = default;
};

class Scaler {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 960;

  // Throws std::invalid_argument for an empty output.
  Scaler(int width, int height);

  // source: kPicturePixels pixels; out: height() rows of `pitch` pixels (width() when not given),
  // of which the first width() are written.
  void Scale(const uint32_t* source, uint32_t* out, size_t pitch);
  void Scale(const uint32_t* source, uint32_t* out) {
    Scale(source, out, static_cast<size_t>(width_));
  }
  // One channel: source kPicturePixels bytes; out has height() rows of `stride` bytes; the bars
  // get `bar`.
  void ScalePlane(const uint8_t* source, uint8_t* out, size_t stride, uint8_t bar);
  // The picture as video memory holds it, a colour index a pixel, seen through `palette` (256
  // colours, 0xFFRRGGBB): columns [begin, end) of output row `row`, as Scale() writes them for
  // the picture expanded through the palette, bars included; `line` is the row's first pixel.
  // One pass from the indexes, nothing expanded first: where the view is a whole multiple of the
  // picture's width each picture column is repeated, and only rows that straddle two picture rows
  // are mixed. Keeps no state: any rows, in any order, from any thread.
  void ScaleRow(const uint8_t* pixels, const uint32_t* palette, int row, int begin, int end,
                uint32_t* line) const;
  // The output columns that show anything of picture columns [first, end).
  Interval ColumnsShowing(int first, int end) const;
  // The picture rows that output row `row` shows (none for a bar's row): rows showing the same
  // single picture row are equal.
  Interval PictureRows(int row) const;

  int width() const { return width_; }
  int height() const { return height_; }
  size_t pixel_count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  // The part of the output that shows the picture.
  const ViewRect& view() const { return view_; }
  int view_x() const { return view_.x; }
  int view_y() const { return view_.y; }
  int view_width() const { return view_.width; }
  int view_height() const { return view_.height; }

 private:
  // One output pixel along an axis: `count` source pixels from `first`, their weights at
  // `weight_index` in weights_. The weights of one output pixel add up to the source size.
  struct Span {
    int first = 0;
    int count = 0;
    size_t weight_index = 0;
  };
  static std::vector<Span> Spans(int source_size, int view_size, std::vector<uint32_t>& weights);
  template <class Format>
  void Run(const typename Format::Pixel* source, typename Format::Pixel* out, size_t stride,
           typename Format::Pixel bar, std::vector<typename Format::Pixel>& plain_rows);

  int width_;
  int height_;
  ViewRect view_;
  std::vector<Span> columns_;
  std::vector<Span> rows_;
  std::vector<uint32_t> weights_;
  int whole_columns_ = 0;  // output columns per picture column when that is a whole number, or 0
  // For each picture column edge i, the first output column showing picture column i, and the
  // end of those showing column i - 1.
  std::vector<int> first_showing_;
  std::vector<int> end_showing_;
  // Scratch: each source row across the view as finished pixels (bytes of a plane, or
  // 0xFFRRGGBB), and as weighted sums per channel where columns mix.
  std::vector<size_t> mixed_columns_;  // the output columns that mix source columns
  std::vector<uint32_t> wide_rows_;    // their sums, for each source row
  std::vector<uint8_t> plain_bytes_;
  std::vector<uint32_t> plain_argb_;
};

}  // namespace host
