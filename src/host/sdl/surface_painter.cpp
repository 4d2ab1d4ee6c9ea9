#include "host/sdl/surface_painter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {

namespace {

constexpr size_t kWidth = kPictureWidth;

// Joining changed rows into one rectangle for the display may take along unchanged pixels up to
// this many: a request costs an X server about as much as copying a thousand pixels (Xvfb: 0.8 us
// a request, 1 ns a pixel).
constexpr int64_t kJoinWaste = 1000;

Interval Hull(const Interval& a, const Interval& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

}  // namespace

void SurfacePainter::Resize(int width, int height) {
  switch (look_) {
    case Look::kSharp:
      scaler_.emplace(width, height);
      break;
  }
  whole_ = true;
}

void SurfacePainter::Compare(const uint8_t* pixels, const std::array<uint32_t, 256>& palette) {
  static_assert(std::endian::native == std::endian::little, "the first index is the low byte");
  constexpr int kGroups = kPictureWidth / 8;
  const bool same_colours = palette == palette_;
  for (size_t y = 0; y < kPictureHeight; ++y) {
    const uint8_t* now = pixels + y * kWidth;
    const uint8_t* before = last_.pixels.data() + y * kWidth;
    Changes& changes = changed_[y] = {};
    if (same_colours) {
      // The usual case: the show sets its palette once, so only changed indexes change colour;
      // eight are compared at once, and only the outermost changed groups are looked into.
      uint64_t differ[kGroups];
      for (int group = 0; group < kGroups; ++group) {
        uint64_t a, b;
        std::memcpy(&a, now + group * 8, sizeof a);
        std::memcpy(&b, before + group * 8, sizeof b);
        differ[group] = a ^ b;
        changes.groups |= uint64_t{differ[group] != 0} << group;
      }
      if (changes.groups == 0) continue;
      const int first = std::countr_zero(changes.groups);
      const int last = 63 - std::countl_zero(changes.groups);
      changes.columns = {8 * first + std::countr_zero(differ[first]) / 8,
                         8 * last + (63 - std::countl_zero(differ[last])) / 8 + 1};
      continue;
    }
    for (int group = 0; group < kGroups; ++group) {
      const size_t at = static_cast<size_t>(group) * 8;
      const auto differs = [&](int x) {
        const size_t i = at + static_cast<size_t>(x);
        return palette[now[i]] != palette_[before[i]];
      };
      int first = 0;
      while (first < 8 && !differs(first)) ++first;
      if (first == 8) continue;
      int last = 7;
      while (!differs(last)) --last;
      changes.groups |= uint64_t{1} << group;
      changes.columns = Hull(changes.columns, {8 * group + first, 8 * group + last + 1});
    }
  }
  std::memcpy(last_.pixels.data(), pixels, last_.pixels.size());
  palette_ = palette;
}

const std::vector<ViewRect>& SurfacePainter::PaintColours(const uint32_t* argb, uint32_t* image,
                                                          size_t pitch) {
  rects_.clear();
  if (!scaler_) return rects_;
  scaler_->Scale(argb, image, pitch);
  whole_ = true;
  rects_.push_back({0, 0, scaler_->width(), scaler_->height()});
  return rects_;
}

const std::vector<ViewRect>& SurfacePainter::Paint(const Picture& picture, uint32_t* image,
                                                   size_t pitch) {
  // The colours are worked out again only when the DAC changed.
  const std::array<uint32_t, 256> palette =
      picture.dac == last_.dac ? palette_ : pc::Vga::ToArgbPalette(picture.dac);
  last_.dac = picture.dac;
  if (whole_) {
    last_.pixels = picture.pixels;
    palette_ = palette;
  } else {
    Compare(picture.pixels.data(), palette);
  }
  return Draw(image, pitch);
}

const std::vector<ViewRect>& SurfacePainter::Repaint(uint32_t* image, size_t pitch) {
  whole_ = true;
  return Draw(image, pitch);
}

const std::vector<ViewRect>& SurfacePainter::Draw(uint32_t* image, size_t pitch) {
  rects_.clear();
  if (!scaler_) return rects_;
  const int width = scaler_->width();
  const int height = scaler_->height();
  if (whole_) {
    whole_ = false;
    for (int row = 0; row < height; ++row) {
      scaler_->ScaleRow(last_.pixels.data(), palette_.data(), row, 0, width,
                        image + static_cast<size_t>(row) * pitch);
    }
    rects_.push_back({0, 0, width, height});
    return rects_;
  }
  uint64_t groups_above = 0;  // what the row above drew
  int64_t changed_area = 0;   // of the last rectangle, the pixels its rows changed
  for (int row = 0; row < height; ++row) {
    // An output row that straddles picture rows changes where any of them does.
    const Interval shows = scaler_->PictureRows(row);
    uint64_t groups = 0;
    Interval changed;
    for (int y = shows.begin; y < shows.end; ++y) {
      groups |= changed_[static_cast<size_t>(y)].groups;
      changed = Hull(changed, changed_[static_cast<size_t>(y)].columns);
    }
    const bool copy = groups == groups_above && shows.end - shows.begin == 1 &&
                      shows == scaler_->PictureRows(row - 1);
    groups_above = groups;
    if (groups == 0) continue;

    // Drawn: the groups of eight picture columns that changed, only those; an unchanged picture
    // column among them is drawn as it already is.
    uint32_t* line = image + static_cast<size_t>(row) * pitch;
    for (uint64_t rest = groups; rest != 0;) {
      const int from = std::countr_zero(rest);
      const int to = from + std::countr_one(rest >> from);
      rest &= to < 64 ? ~uint64_t{0} << to : 0;
      const Interval columns =
          scaler_->ColumnsShowing(std::max(8 * from, changed.begin), std::min(8 * to, changed.end));
      if (copy) {
        // The row above showed the same picture row: a copy of it.
        std::memcpy(line + columns.begin, line - pitch + columns.begin,
                    static_cast<size_t>(columns.end - columns.begin) * sizeof *line);
      } else {
        scaler_->ScaleRow(last_.pixels.data(), palette_.data(), row, columns.begin, columns.end,
                          line);
      }
    }

    // Handed to the display: from the row's first change to its last. Changed rows one below the
    // other go together while the unchanged pixels that joining takes along cost the display
    // less than a rectangle of their own.
    const Interval columns = scaler_->ColumnsShowing(changed.begin, changed.end);
    const int64_t own = columns.end - columns.begin;
    if (!rects_.empty()) {
      ViewRect& last = rects_.back();
      const Interval joined = Hull({last.x, last.x + last.width}, columns);
      const int64_t area = int64_t{joined.end - joined.begin} * (last.height + 1);
      if (last.y + last.height == row && area - changed_area - own <= kJoinWaste) {
        last = {joined.begin, last.y, joined.end - joined.begin, last.height + 1};
        changed_area += own;
        continue;
      }
    }
    rects_.push_back({columns.begin, row, columns.end - columns.begin, 1});
    changed_area = own;
  }
  return rects_;
}

}  // namespace host
