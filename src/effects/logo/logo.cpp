#include "effects/logo/logo.h"

#include "effects/logo/draw_line.h"
#include "effects/logo/fixed_point.h"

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

}  // namespace

Logo::Logo(uint8_t* const& frame_buffer) : LogoLines(LogoDrawing()), frame_buffer_(frame_buffer) {}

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
  // A point's projection depends on the point alone, so each distinct one is projected once.
  point_count_ = 0;
  auto index_of = [this](int16_t x, int16_t y) {
    for (int k = 0; k < point_count_; ++k) {
      const ScreenPoint& p = model_points_[static_cast<std::size_t>(k)];
      if (p.x == x && p.y == y) return static_cast<uint16_t>(k);
    }
    model_points_[static_cast<std::size_t>(point_count_)] = {x, y};
    return static_cast<uint16_t>(point_count_++);
  };
  for (std::size_t i = 0; i < LogoLines.size(); ++i) {
    const LogoLine& line = LogoLines[i];
    line_ends_[i].first = index_of(line.x1, line.y1);
    line_ends_[i].second = index_of(line.x2, line.y2);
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
  const int16_t sx = DivTrunc(Low16(kProjectionScale * x3), d);
  const int16_t sy = DivTrunc(Low16(kProjectionScale * y3), d);
  return {Low16(sx + LogoCentre.x), Low16(sy + LogoCentre.y)};
}

void Logo::ProjectLogo() {
  LogoCentre.x = Low16(SwayTable[SwayIndexX] + kScreenCentreX);
  LogoCentre.y = Low16(SwayTable[SwayIndexY] + kScreenCentreY - LogoDrop);
  const int16_t distance = ZoomTable[ZoomIndex];

  for (std::size_t k = 0; k < static_cast<std::size_t>(point_count_); ++k) {
    const ScreenPoint& model = model_points_[k];
    screen_points_[k] =
        RotateProject(model.x, model.y, 0, TiltAngle, TurnAngle, RollAngle, distance);
  }
  TrailFrame& newest = LogoTrail[0];
  for (std::size_t i = 0; i < LogoLines.size(); ++i) {
    const ScreenPoint& p1 = screen_points_[line_ends_[i].first];
    const ScreenPoint& p2 = screen_points_[line_ends_[i].second];
    newest[i] = {p1.x, p1.y, p2.x, p2.y};
  }
  RasterisePose();
}

void Logo::RasterisePose() {
  PosePixels& pixels = pose_pixels_[PixelSlot(1)];
  uint16_t* const begin = pixels.offsets.data();
  uint16_t* out = begin;
  pixels.complete = true;
  for (const LogoLine& line : LogoTrail[0]) {
    const int32_t length_x = line.x2 > line.x1 ? line.x2 - line.x1 : line.x1 - line.x2;
    const int32_t length_y = line.y2 > line.y1 ? line.y2 - line.y1 : line.y1 - line.y2;
    const int32_t most = (length_x > length_y ? length_x : length_y) + 1;
    if (most > kPosePixelCapacity - (out - begin)) {
      pixels.complete = false;
      break;
    }
    out = RasteriseLine(line.x1, line.y1, line.x2, line.y2, out);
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

void Logo::DrawLogo() {
  ShiftTrail();
  ProjectLogo();
  // Oldest pose first in colour 5 (black), newest last in colour 1, so the newest stays on top.
  for (int n = kTrailLength; n > 0; --n) DrawPose(n);
  AdvancePose();
}

// Trail frame n in colour n: its stored pixels, which are DrawLine's for each of its lines.
void Logo::DrawPose(int n) {
  const auto colour = static_cast<uint8_t>(n);
  const PosePixels& pixels = TrailPixels(n);
  if (pixels.complete) {
    ScatterPixels(pixels.offsets.data(), pixels.count, frame_buffer_, colour);
    return;
  }
  for (const LogoLine& line : LogoTrail[static_cast<std::size_t>(n - 1)]) {
    DrawLine(line.x1, line.y1, line.x2, line.y2, frame_buffer_, colour);
  }
}

}  // namespace logo
