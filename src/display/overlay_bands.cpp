/*
 * Keeps non-overlapping row bands of the screen, sorted by first row, each with a start in one
 * shared buffer of kept rows; Keep copies the frame's rows that lie in a band and in top..bottom
 * into that buffer.
 */
#include "display/overlay_bands.h"

#include <cstring>

namespace display {

bool OverlayBands::Add(int row, int rows) {
  // Rejects a full table, an empty or off-screen band, or one that would overflow kMaxRows.
  if (count_ == kMaxBands || rows <= 0 || row < 0 || row + rows > ScreenHeight ||
      rows_ + rows > kMaxRows) {
    return false;
  }
  for (int n = 0; n < count_; ++n) {
    // Half-open overlap test: a band at row 10 with 5 rows ends before row 15, so a new band at 15
    // passes.
    if (row < band(n).row + band(n).rows && band(n).row < row + rows) return false;
  }
  // Kept in screen order, so that a walk down the picture meets them in turn.
  auto at = static_cast<unsigned>(count_);
  for (; at > 0 && bands_[at - 1].row > row; --at) {
    bands_[at] = bands_[at - 1];
    first_kept_row_[at] = first_kept_row_[at - 1];
  }
  bands_[at] = {static_cast<int16_t>(row), static_cast<int16_t>(rows)};
  // The buffer start is the row total before this band, so starts follow the order of adding, not
  // screen order.
  first_kept_row_[at] = static_cast<int16_t>(rows_);
  rows_ += rows;
  ++count_;
  return true;
}

void OverlayBands::Keep(const uint8_t* frame, int top, int bottom) {
  if constexpr (kVectorUnit) {
    for (int n = 0; n < count_; ++n) {
      const Band& b = band(n);
      const int first = b.row > top ? b.row : top;
      // bottom is inclusive, hence bottom + 1 as the end.
      const int end = b.row + b.rows < bottom + 1 ? b.row + b.rows : bottom + 1;
      if (end <= first) continue;
      std::memcpy(kept_.data() + KeptAt(n, first), frame + first * ScreenWidth,
                  static_cast<size_t>((end - first) * ScreenWidth));
    }
  }
}

}  // namespace display
