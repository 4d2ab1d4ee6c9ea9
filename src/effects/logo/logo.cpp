#include "effects/logo/logo.h"

#include <cstddef>
#include <cstring>

#include "display/vector_unit.h"
#include "effects/logo/draw_line.h"
#include "effects/logo/fixed_point.h"
#include "effects/logo/pixel_lists.h"

namespace logo {

namespace {

constexpr int16_t kScreenCentreX = 160;
constexpr int16_t kScreenCentreY = 100;
constexpr int16_t kProjectionScale = 180;
constexpr int16_t kModelOriginX = 11;  // grid point (11, 11) is the origin of the rotations
constexpr int16_t kModelOriginY = 11;
constexpr int16_t kGridUnitX = 13;
constexpr int16_t kGridUnitY = 10;
constexpr uint8_t kRestAngle = 127;  // just short of a half turn
constexpr uint8_t kTurnStep = 3;
constexpr int kRowBytes = kLineScreenWidth;
constexpr uint8_t kOlderColours = kTrailLength - 1;  // trail frames 1 to 4 age into 2 to 5

// Whole rows of 320 pixels from `from` to `to` (the same rows, or apart): colours 1 to 4 one
// older, every other pixel 0. Thirty-two pixels at a time, twice over: the loop's own count
// would otherwise cost as much as the ageing; a vector unit of 16 bytes takes each in two.
VELMORA_ALSO_FOR_AVX2 void AgeRows(const uint8_t* from, uint8_t* to, int rows) {
  using Pixels = uint8_t __attribute__((vector_size(32)));
  constexpr std::size_t kStep = 2 * sizeof(Pixels);
  static_assert(kRowBytes % kStep == 0);
  const std::size_t bytes = static_cast<std::size_t>(rows > 0 ? rows : 0) * kRowBytes;
  for (std::size_t k = 0; k < bytes; k += kStep) {
    Pixels a, b;
    std::memcpy(&a, from + k, sizeof a);
    std::memcpy(&b, from + k + sizeof a, sizeof b);
    // Colours 1 to 4 and nothing else: colour - 1 below 4, counted without sign.
    a = (a + 1) & reinterpret_cast<Pixels>(a - 1 < kOlderColours);
    b = (b + 1) & reinterpret_cast<Pixels>(b - 1 < kOlderColours);
    std::memcpy(to + k, &a, sizeof a);
    std::memcpy(to + k + sizeof a, &b, sizeof b);
  }
}

}  // namespace

Logo::Logo() : LogoLines(LogoDrawing()) {}

void Logo::BuildTables() {
  FillTables(SinTable, CosTable, ZoomTable, SwayTable, SwingTable);
  SwayIndexX = 20;
  SwayIndexY = 100;
}

void Logo::ScaleLogo() {
  for (LogoLine& line : LogoLines) {
    line.x1 = Low16(kGridUnitX * (line.x1 - kModelOriginX));
    line.y1 = Low16(kGridUnitY * (line.y1 - kModelOriginY));
    line.x2 = Low16(kGridUnitX * (line.x2 - kModelOriginX));
    line.y2 = Low16(kGridUnitY * (line.y2 - kModelOriginY));
  }
  // A point's projection depends on the point alone, so each distinct one is projected once;
  // and with z = 0 the rotations split into terms of x alone and of y alone, worked out once
  // per distinct x and per distinct y.
  point_count_ = 0;
  column_count_ = 0;
  row_count_ = 0;
  auto value_index = [](std::array<int16_t, kMaxLogoPoints>& values, int& count, int16_t v) {
    for (int k = 0; k < count; ++k) {
      if (values[static_cast<std::size_t>(k)] == v) return static_cast<uint16_t>(k);
    }
    values[static_cast<std::size_t>(count)] = v;
    return static_cast<uint16_t>(count++);
  };
  auto index_of = [&](int16_t x, int16_t y) {
    for (int k = 0; k < point_count_; ++k) {
      const ScreenPoint& p = model_points_[static_cast<std::size_t>(k)];
      if (p.x == x && p.y == y) return static_cast<uint16_t>(k);
    }
    const auto k = static_cast<std::size_t>(point_count_);
    model_points_[k] = {x, y};
    point_terms_[k] = {value_index(columns_, column_count_, x), value_index(rows_, row_count_, y)};
    return static_cast<uint16_t>(point_count_++);
  };
  for (std::size_t i = 0; i < LogoLines.size(); ++i) {
    const LogoLine& line = LogoLines[i];
    line_ends_[i].first = index_of(line.x1, line.y1);
    line_ends_[i].second = index_of(line.x2, line.y2);
  }
  // Lanes: the lines ordered by direction (down, across, slanting), then length; the lanes left
  // over in the last group repeat its last line.
  auto kind = [&](std::size_t i) {
    const LogoLine& l = LogoLines[i];
    const int lx = l.x2 > l.x1 ? l.x2 - l.x1 : l.x1 - l.x2;
    const int ly = l.y2 > l.y1 ? l.y2 - l.y1 : l.y1 - l.y2;
    return (lx == 0 ? 0 : ly == 0 ? 1 : 2) * 4096 + lx + ly;
  };
  for (std::size_t slot = 0; slot < lane_line_.size(); ++slot) {
    if (slot >= LogoLines.size()) {
      lane_line_[slot] = lane_line_[slot - 1];
      continue;
    }
    std::size_t at = slot;
    for (; at > 0 && kind(lane_line_[at - 1]) > kind(slot); --at)
      lane_line_[at] = lane_line_[at - 1];
    lane_line_[at] = static_cast<uint8_t>(slot);
  }
}

// For the logo the divisor d is always negative (-680 to -121): besides the perspective it turns
// the picture by a half turn in the screen plane, which together with the tilt and turn near a
// half turn shows the drawing upright and unmirrored.
ScreenPoint Logo::RotateProject(int16_t x, int16_t y, int16_t z, uint8_t tilt, uint8_t turn,
                                uint8_t roll, int16_t distance) const {
  int32_t s = SinTable[tilt];
  int32_t c = CosTable[tilt];
  const int16_t y1 = Low16(m(c, y) - m(s, z));
  const int16_t z1 = Low16(m(s, y) + m(c, z));

  s = SinTable[turn];
  c = CosTable[turn];
  const int16_t x2 = Low16(m(c, x) - m(s, z1));
  const int16_t z2 = Low16(m(s, x) + m(c, z1));

  // Applied even at roll 0, where it still shrinks by 255/256.
  s = SinTable[roll];
  c = CosTable[roll];
  const int16_t x3 = Low16(m(c, x2) - m(s, y1));
  const int16_t y3 = Low16(m(s, x2) + m(c, y1));

  const int16_t d = Low16(z2 - distance);
  if (d == 0) {
    return {Low16(x3 + LogoCentre.x), Low16(y3 + LogoCentre.y)};
  }
  const int16_t sx = DivTruncFast(Low16(kProjectionScale * x3), d);
  const int16_t sy = DivTruncFast(Low16(kProjectionScale * y3), d);
  return {Low16(sx + LogoCentre.x), Low16(sy + LogoCentre.y)};
}

VELMORA_ALSO_FOR_AVX2 void Logo::ProjectLogo() {
  LogoCentre.x = Low16(SwayTable[SwayIndexX] + kScreenCentreX);
  LogoCentre.y = Low16(SwayTable[SwayIndexY] + kScreenCentreY - LogoDrop);
  const int16_t distance = ZoomTable[ZoomIndex];

  // RotateProject with z = 0, term by term: z's terms are 0, y1 and z1 depend on y alone, and
  // each later product has one factor of x alone or of y alone where it can.
  const int32_t sin_tilt = SinTable[TiltAngle], cos_tilt = CosTable[TiltAngle];
  const int32_t sin_turn = SinTable[TurnAngle], cos_turn = CosTable[TurnAngle];
  const int32_t sin_roll = SinTable[RollAngle], cos_roll = CosTable[RollAngle];
  for (std::size_t j = 0; j < static_cast<std::size_t>(row_count_); ++j) {
    const int16_t y1 = Low16(m(cos_tilt, rows_[j]));
    const int16_t z1 = Low16(m(sin_tilt, rows_[j]));
    row_terms_[j] = {m(sin_turn, z1), m(cos_turn, z1), m(sin_roll, y1), m(cos_roll, y1)};
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(column_count_); ++i) {
    column_terms_[i] = {m(cos_turn, columns_[i]), m(sin_turn, columns_[i])};
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(point_count_); ++k) {
    const ColumnTerms& column = column_terms_[point_terms_[k].column];
    const RowTerms& row = row_terms_[point_terms_[k].row];
    const int16_t x2 = Low16(column.cos_turn_x - row.sin_turn_z1);
    const int16_t z2 = Low16(column.sin_turn_x + row.cos_turn_z1);
    const int16_t x3 = Low16(m(cos_roll, x2) - row.sin_roll_y1);
    const int16_t y3 = Low16(m(sin_roll, x2) + row.cos_roll_y1);
    const int16_t d = Low16(z2 - distance);
    ScreenPoint& screen = screen_points_[k];
    if (d == 0) {
      screen = {Low16(x3 + LogoCentre.x), Low16(y3 + LogoCentre.y)};
    } else {
      screen = {Low16(DivTruncFast(Low16(kProjectionScale * x3), d) + LogoCentre.x),
                Low16(DivTruncFast(Low16(kProjectionScale * y3), d) + LogoCentre.y)};
    }
  }
  // The pose's rows bound the ageing of a kept picture; without a vector unit none is kept.
  if constexpr (display::kVectorUnit) MeasurePose();
  // A line is its two end points as they lie in memory: each is copied as one 32-bit word.
  static_assert(sizeof(ScreenPoint) == 4 && offsetof(LogoLine, x2) == sizeof(ScreenPoint));
  auto* newest = reinterpret_cast<unsigned char*>(LogoTrail[0].data());
  for (std::size_t i = 0; i < LogoLines.size(); ++i, newest += sizeof(LogoLine)) {
    std::memcpy(newest, &screen_points_[line_ends_[i].first], sizeof(ScreenPoint));
    std::memcpy(newest + sizeof(ScreenPoint), &screen_points_[line_ends_[i].second],
                sizeof(ScreenPoint));
  }
  for (std::size_t slot = 0; slot < lane_line_.size(); ++slot) {
    const LogoLine& line = LogoTrail[0][lane_line_[slot]];
    LaneLines& lanes = lane_lines_[slot / kRasterLanes];
    const std::size_t lane = slot % kRasterLanes;
    lanes.x1[lane] = line.x1;
    lanes.y1[lane] = line.y1;
    lanes.x2[lane] = line.x2;
    lanes.y2[lane] = line.y2;
  }
  RasterisePose();
}

void Logo::MeasurePose() {
  // A line's pixels lie between its end points, so the end points bound the pose.
  int16_t top = screen_points_[0].y, bottom = top;
  for (std::size_t k = 1; k < static_cast<std::size_t>(point_count_); ++k) {
    const int16_t y = screen_points_[k].y;
    top = y < top ? y : top;
    bottom = y > bottom ? y : bottom;
  }
  PosePixels& pixels = pose_pixels_[PixelSlot(1)];
  pixels.top = top < 0 ? int16_t{0} : top;
  pixels.bottom = bottom >= kLineScreenHeight ? int16_t{kLineScreenHeight - 1} : bottom;
}

VELMORA_ALSO_FOR_AVX2 void Logo::RasterisePose() {
  PosePixels& pixels = pose_pixels_[PixelSlot(1)];
  uint16_t* const begin = pixels.offsets.data();
  uint16_t* out = begin;
  pixels.complete = true;
  // A line has at most one on-screen pixel per step along its major axis, so at most 320; only
  // near the end of the store does a line need measuring before it is rasterised.
  auto add_line = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    constexpr int32_t kMostOnScreen = kLineScreenWidth;
    if (kPosePixelCapacity - (out - begin) < kMostOnScreen) {
      const int32_t length_x = x2 > x1 ? x2 - x1 : x1 - x2;
      const int32_t length_y = y2 > y1 ? y2 - y1 : y1 - y2;
      if ((length_x > length_y ? length_x : length_y) + 1 > kPosePixelCapacity - (out - begin)) {
        pixels.complete = false;
        return false;
      }
    }
    out = RasteriseLine(x1, y1, x2, y2, out);
    return true;
  };
  if constexpr (kRasterInLanes) {
    // A group with an end point off the screen, or too long for the room left, goes line by line.
    for (const LaneLines& lanes : lane_lines_) {
      if (uint16_t* end =
              RasteriseEightLines(lanes.x1.data(), lanes.y1.data(), lanes.x2.data(),
                                  lanes.y2.data(), out, kPosePixelCapacity - (out - begin))) {
        out = end;
        continue;
      }
      for (std::size_t lane = 0; lane < kRasterLanes && pixels.complete; ++lane) {
        add_line(lanes.x1[lane], lanes.y1[lane], lanes.x2[lane], lanes.y2[lane]);
      }
      if (!pixels.complete) break;
    }
  } else {
    out = WalkLinesOffsets(LogoTrail[0].data(), LogoTrail[0].size(), out,
                           begin + kPosePixelCapacity, pixels.complete);
  }
  pixels.count = static_cast<uint16_t>(out - begin);
}

void Logo::ShiftTrail() {
  // Oldest first, so that no frame is overwritten before it has moved.
  for (std::size_t n = kTrailLength - 1; n > 0; --n) {
    LogoTrail[n] = LogoTrail[n - 1];
  }
  // The pixels move with their frames: the oldest pose's list is the one the next pose reuses.
  newest_slot_ = (newest_slot_ + kTrailLength - 1) % kTrailLength;
}

void Logo::PrimeTrail() {
  TiltAngle = kRestAngle;
  TurnAngle = kRestAngle;
  RollAngle = 0;
  for (int n = 0; n < kTrailLength; ++n) {
    ShiftTrail();
    ProjectLogo();
  }
}

void Logo::AdvancePose() {
  ++ZoomIndex;
  ++TiltIndex;
  TurnIndex = static_cast<uint8_t>(TurnIndex + kTurnStep);
  TiltAngle = static_cast<uint8_t>(SwingTable[TiltIndex] + kRestAngle);
  TurnAngle = static_cast<uint8_t>(SwingTable[TurnIndex] + kRestAngle);
  ++SwayIndexX;
  ++SwayIndexY;
  if (LogoDrop > 0) {
    --LogoDrop;
  }
}

void Logo::DrawLogo(uint8_t* frame, bool older_poses_drawn) {
  ShiftTrail();
  ProjectLogo();
  // Oldest pose first in colour 5 (black), newest last in colour 1, so the newest stays on top.
  for (int n = older_poses_drawn ? 1 : kTrailLength; n > 0; --n) DrawPose(n, frame);
  AdvancePose();
}

Logo::Rows Logo::AgedRows() const {
  Rows rows{kLineScreenHeight, -1};
  for (int n = 1; n < kTrailLength; ++n) {
    const PosePixels& pose = TrailPixels(n);
    if (pose.bottom < pose.top) continue;
    rows.top = pose.top < rows.top ? pose.top : rows.top;
    rows.bottom = pose.bottom > rows.bottom ? pose.bottom : rows.bottom;
  }
  return rows;
}

void Logo::AgeTrail(uint8_t* frame, const display::OverlayBands& bands) const {
  // Only the rows of frames 1 to 4 can hold their colours; the others are cleared.
  const Rows aged = AgedRows();
  const int top = aged.top;
  const int bottom = aged.bottom;
  if (bottom < top) {
    std::memset(frame, 0, kLineScreenHeight * kRowBytes);
    return;
  }
  std::memset(frame, 0, static_cast<std::size_t>(top * kRowBytes));
  std::memset(frame + (bottom + 1) * kRowBytes, 0,
              static_cast<std::size_t>((kLineScreenHeight - 1 - bottom) * kRowBytes));
  // The rows between, down the picture: from the picture itself, and from what each band kept
  // where it covers them. The bands come in screen order.
  int row = top;
  for (int n = 0; n < bands.count(); ++n) {
    const display::OverlayBands::Band& band = bands.band(n);
    auto clamp = [&](int r) { return r < row ? row : r > bottom + 1 ? bottom + 1 : r; };
    const int first = clamp(band.row);
    const int end = clamp(band.row + band.rows);
    AgeRows(frame + row * kRowBytes, frame + row * kRowBytes, first - row);
    if (end > first) AgeRows(bands.Kept(n, first), frame + first * kRowBytes, end - first);
    row = end;
  }
  AgeRows(frame + row * kRowBytes, frame + row * kRowBytes, bottom + 1 - row);
}

// Trail frame n in colour n: its stored pixels, which are DrawLine's for each of its lines.
void Logo::DrawPose(int n, uint8_t* frame) {
  const auto colour = static_cast<uint8_t>(n);
  const PosePixels& pixels = TrailPixels(n);
  if (pixels.complete) {
    ScatterPixels(pixels.offsets.data(), pixels.count, frame, colour);
    return;
  }
  for (const LogoLine& line : LogoTrail[static_cast<std::size_t>(n - 1)]) {
    DrawLine(line.x1, line.y1, line.x2, line.y2, frame, colour);
  }
}

}  // namespace logo
