// The VGA picture as a video encoder takes it: scaled as the window shows it (see Scaler), in
// planar Y'CbCr 4:2:0, BT.709, limited range (Y' 16-235, Cb and Cr 16-240), which every player
// turns back into the same colours.
//   host::Yuv420Scaler scaler(1280, 960, host::Look::kSharp);   // 4:3, both sizes even: no bars
//   std::vector<uint8_t> frame(scaler.frame_bytes());
//   scaler.Scale(picture, frame.data());              // Y' plane, then Cb, then Cr
// The colour conversion is linear, so it is done once per palette entry and the planes are
// scaled on their own: Y' to the full size, Cb and Cr to half the size each way, which makes
// each of their samples the mean colour of its 2 x 2 pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/common/look.h"
#include "host/common/picture.h"
#include "host/common/scaler.h"

namespace host {

struct YCbCr {
  uint8_t y = 16;
  uint8_t cb = 128;
  uint8_t cr = 128;
  friend bool operator==(const YCbCr&, const YCbCr&) = default;
};
YCbCr ToYCbCr(uint32_t argb);

class Yuv420Scaler {
 public:
  Yuv420Scaler(int width, int height, Look look = Look::kSharp);

  size_t frame_bytes() const { return luma_.pixel_count() * 3 / 2; }
  void Scale(const Picture& picture, uint8_t* out);

 private:
  Look look_;
  Scaler luma_;
  Scaler chroma_;
  std::array<uint8_t, kPicturePixels> y_{};
  std::array<uint8_t, kPicturePixels> cb_{};
  std::array<uint8_t, kPicturePixels> cr_{};
};

}  // namespace host
