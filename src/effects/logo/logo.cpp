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

  TrailFrame& newest = LogoTrail[0];
  for (std::size_t i = 0; i < LogoLines.size(); ++i) {
    const LogoLine& model = LogoLines[i];
    const ScreenPoint p1 =
        RotateProject(model.x1, model.y1, 0, TiltAngle, TurnAngle, RollAngle, distance);
    const ScreenPoint p2 =
        RotateProject(model.x2, model.y2, 0, TiltAngle, TurnAngle, RollAngle, distance);
    newest[i] = {p1.x, p1.y, p2.x, p2.y};
  }
}

void Logo::ShiftTrail() {
  // Oldest first, so that no frame is overwritten before it has moved.
  for (std::size_t n = kTrailLength - 1; n > 0; --n) {
    LogoTrail[n] = LogoTrail[n - 1];
  }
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
  for (std::size_t n = kTrailLength; n > 0; --n) {
    const auto colour = static_cast<uint8_t>(n);
    for (const LogoLine& line : LogoTrail[n - 1]) {
      DrawLine(line.x1, line.y1, line.x2, line.y2, frame_buffer_, colour);
    }
  }
  AdvancePose();
}

}  // namespace logo
