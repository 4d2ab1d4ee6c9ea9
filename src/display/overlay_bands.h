// The bands of the picture that effects draw over last, in front of everything else (the
// scroller's strip), each effect adding its own at set-up. A frame made from the last picture
// (with a vector unit) must see what lay under a band before the band was drawn over it: the
// list keeps those rows, and whoever reads the last picture reads them through it.
//   display::OverlayBands bands;
//   bands.Add(172, 17);                  // at set-up, by the effect that draws those rows
//   bands.Keep(frame, top, bottom);      // each frame, before the bands are drawn over
//   const uint8_t* row = bands.Kept(0, 180);  // screen row 180 as Keep found it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/primitives.h"
#include "display/vector_unit.h"

namespace display {

class OverlayBands {
 public:
  static constexpr int kMaxBands = 4;
  // Of all bands together. Only a frame made from the last picture keeps anything, so only a
  // target with a vector unit gives them room.
  static constexpr int kMaxRows = 64;

  struct Band {
    int16_t row = 0;   // the first screen row it covers
    int16_t rows = 0;  // how many
  };

  // A band of screen rows row .. row + rows - 1, apart from every other band; false (and
  // nothing added) when it overlaps one, leaves the screen or finds the list full.
  bool Add(int row, int rows);
  int count() const { return count_; }
  // By screen row, topmost first.
  const Band& band(int n) const { return bands_[static_cast<unsigned>(n)]; }

  // Keeps the picture's rows top .. bottom (both included) that lie in a band, as they are now.
  void Keep(const uint8_t* frame, int top, int bottom);
  // Screen row `row` of band n as Keep found it.
  const uint8_t* Kept(int n, int row) const { return kept_.data() + KeptAt(n, row); }

 private:
  std::size_t KeptAt(int n, int row) const {
    const int kept_row = first_kept_row_[static_cast<unsigned>(n)] + row - band(n).row;
    return static_cast<std::size_t>(kept_row * ScreenWidth);
  }

  std::array<Band, kMaxBands> bands_{};
  std::array<int16_t, kMaxBands> first_kept_row_{};  // of each band in kept_
  int count_ = 0;
  int rows_ = 0;
  // On a cache line: unaligned, the rows kept and the picture's rows they are aged into cost a
  // tenth more of the frame (frame_bench).
  static constexpr std::size_t kKeptAlignment = kVectorUnit ? 64 : 1;
  alignas(kKeptAlignment) std::array<uint8_t, kVectorUnit ? kMaxRows * ScreenWidth : 0> kept_{};
};

}  // namespace display
