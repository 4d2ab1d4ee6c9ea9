// The picture scaled on the CPU for windows drawn without a GPU: 320x200 0xFFRRGGBB pixels into
// an output of any size at least 320x240, 4:3, centred, black bars around.
//   host::SharpScaler scaler;
//   scaler.Resize(width, height);                  // when the output changes size
//   scaler.Scale(picture, out, out_pitch_pixels);  // every frame
// Each output pixel is the average of the picture area it covers: every picture pixel becomes
// the same whole block of output pixels but for one blended row or column where its edge falls
// inside an output pixel, so edges stay crisp and no pixel is wider than its neighbour. Views
// are at least as large as the picture, so an output pixel covers at most two picture pixels
// in each direction: one weight (0 to 256, of the first) describes it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/sdl/view_geometry.h"

namespace host {

class SharpScaler {
 public:
  void Resize(int width, int height);
  void Scale(const uint32_t* picture, uint32_t* out, int out_pitch) const;

  int width() const { return width_; }
  int height() const { return height_; }
  const ViewRect& view() const { return view_; }

 private:
  // An output pixel (or row) along one axis: the first picture pixel it covers and that
  // pixel's share in 256ths (256: the second is not needed).
  struct Tap {
    int first = 0;
    int weight = 256;
  };
  static std::vector<Tap> Taps(int picture_size, int view_size);

  int width_ = 0;
  int height_ = 0;
  ViewRect view_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  // The picture's rows widened to the view: kPictureHeight rows of view_.width pixels.
  mutable std::vector<uint32_t> wide_;
};

}  // namespace host
