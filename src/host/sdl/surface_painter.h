// The window's picture drawn by the CPU: video memory through the DAC, scaled as Scaler scales
// it, straight into a 32-bit image, and only where it differs from the picture drawn there last.
//   host::SurfacePainter painter(host::Look::kSharp);
//   painter.Resize(width, height);   // a new image: the next drawing covers all of it
//   for (const ViewRect& r : painter.Paint(picture, image, pitch)) hand r to the display;
//   painter.Repaint(image, pitch);   // the image lost its contents: all of it again
// The rectangles cover every pixel that changed and no row that did not; there are none when
// the picture is the one drawn last. They may overlap the bars' edges, never leave the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/aspect_fit.h"
#include "host/common/look.h"
#include "host/common/picture.h"
#include "host/common/scaler.h"
#include "pc/vga.h"

namespace host {

class SurfacePainter {
 public:
  explicit SurfacePainter(Look look = Look::kSharp) : look_(look) {}

  // An image of width x height pixels (both at least 1); the next Paint draws all of it.
  void Resize(int width, int height);
  // The image's contents are gone (a new surface, black drawn over it): the next Paint draws
  // all of it.
  void Invalidate() { whole_ = true; }

  // Draws `picture` into `image` (height() rows of `pitch` pixels, 0xFFRRGGBB) where it differs
  // from the last picture drawn; the rectangles drawn.
  const std::vector<ViewRect>& Paint(const Picture& picture, uint32_t* image, size_t pitch);
  // Draws the last picture again over all of the image (black before the first).
  const std::vector<ViewRect>& Repaint(uint32_t* image, size_t pitch);
  // Draws a picture already in colour (kPicturePixels of 0xFFRRGGBB, e.g. two frames mixed)
  // over all of the image; the next Paint draws all of it again.
  const std::vector<ViewRect>& PaintColours(const uint32_t* argb, uint32_t* image, size_t pitch);

  int width() const { return scaler_ ? scaler_->width() : 0; }
  int height() const { return scaler_ ? scaler_->height() : 0; }

 private:
  // Finds, for each picture row, the columns whose colour differs from the last picture, and
  // takes the new picture as the last.
  void Compare(const uint8_t* pixels, const std::array<uint32_t, 256>& palette);
  // Draws the output rows that show changed picture rows, and lists them as rectangles.
  const std::vector<ViewRect>& Draw(uint32_t* image, size_t pitch);

  Look look_;
  std::optional<Scaler> scaler_;
  bool whole_ = true;
  Picture last_;                                                       // the last picture drawn
  std::array<uint32_t, 256> palette_ = pc::Vga::ToArgbPalette(Dac{});  // its colours
  // What changed in a picture row: each group of eight columns as a bit, and the columns from
  // the first change to the last.
  struct Changes {
    uint64_t groups = 0;
    Interval columns;
  };
  static_assert(kPictureWidth / 8 <= 64);
  std::array<Changes, kPictureHeight> changed_;
  std::vector<ViewRect> rects_;
};

}  // namespace host
