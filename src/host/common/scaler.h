// The 320x200 picture as the window shows it: at 4:3 (each pixel 1.2 times as tall as it is
// wide), sharp, centred in any output size with black bars where the shapes differ.
//   host::Scaler scaler(1280, 960);
//   std::vector<uint32_t> out(scaler.pixel_count());
//   scaler.Scale(argb_320x200, out.data());   // 0xFFRRGGBB in, 0xFFRRGGBB out, rows without gaps
//   scaler.ScalePlane(grey_320x200, plane, stride, 16);   // one byte a pixel, any channel
// Each output pixel is the average of the picture area it covers: the same as blowing the picture
// up by whole multiples with nearest-neighbour and then reducing by area, so pixel edges stay
// sharp and only rows (or columns) that straddle a boundary mix the two pixels beside it.
// Integer arithmetic with one rounding: equal pictures scale to equal bytes on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class Scaler {
 public:
  static constexpr int kSourceWidth = 320;
  static constexpr int kSourceHeight = 200;
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 960;

  Scaler(int width, int height);

  // source: kSourceWidth * kSourceHeight pixels; out: width() * height() pixels.
  void Scale(const uint32_t* source, uint32_t* out);
  // One channel: source kSourceWidth * kSourceHeight bytes; out has height() rows of `stride`
  // bytes; the bars get `bar`.
  void ScalePlane(const uint8_t* source, uint8_t* out, size_t stride, uint8_t bar);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t pixel_count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  // The part of the output that shows the picture.
  int view_x() const { return view_x_; }
  int view_y() const { return view_y_; }
  int view_width() const { return view_width_; }
  int view_height() const { return view_height_; }

 private:
  // One output pixel along an axis: `count` source pixels from `first`, their weights at
  // `weight_index` in weights_. The weights of one output pixel add up to the source size.
  struct Span {
    int first = 0;
    int count = 0;
    size_t weight_index = 0;
  };
  static std::vector<Span> Spans(int source_size, int view_size, std::vector<uint32_t>& weights);

  int width_;
  int height_;
  int view_x_ = 0;
  int view_y_ = 0;
  int view_width_ = 0;
  int view_height_ = 0;
  std::vector<Span> columns_;
  std::vector<Span> rows_;
  std::vector<uint32_t> weights_;
  // Scratch of ScalePlane: each source row across the view, as weighted sums and as finished
  // bytes; of Scale: the three channels in and out.
  std::vector<uint32_t> wide_rows_;
  std::vector<uint8_t> plain_rows_;
  std::vector<uint8_t> channels_in_;
  std::vector<uint8_t> channels_out_;
};

}  // namespace host
