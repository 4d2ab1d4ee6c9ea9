// The vector logo: its model, the 3-D rotation and perspective projection of the current pose,
// the store of the last five projected poses and the per-frame drawing of that motion trail.
//   logo::Logo logo(frame_buffer);   // keeps a reference to the pointer, read at every DrawLogo
//   logo.BuildTables(); logo.ScaleLogo(); logo.PrimeTrail();
//   each frame: logo.DrawLogo();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "effects/logo/logo_lines.h"
#include "effects/logo/tables.h"

namespace logo {

constexpr int kTrailLength = 5;

struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// One projected pose: the screen coordinates of every segment, in LogoLines order.
using TrailFrame = std::array<LogoLine, kLogoLineCount>;

class Logo {
 public:
  explicit Logo(uint8_t* const& frame_buffer);

  void BuildTables();
  void ScaleLogo();
  void PrimeTrail();
  void DrawLogo();

  ScreenPoint RotateProject(int16_t x, int16_t y, int16_t z, uint8_t tilt, uint8_t turn,
                            uint8_t roll, int16_t distance) const;
  void ProjectLogo();
  void ShiftTrail();
  void AdvancePose();

  // Tables, read-only once BuildTables has run.
  TrigTable SinTable{};
  TrigTable CosTable{};
  ZoomTableType ZoomTable{};
  WaveTable SwayTable{};
  WaveTable SwingTable{};

  // Grid coordinates until ScaleLogo, model coordinates (origin at grid point (11, 11)) after.
  LogoLineArray LogoLines;
  // Trail frames 1 (newest) to 5 (oldest) at indexes 0 to 4.
  std::array<TrailFrame, kTrailLength> LogoTrail{};
  ScreenPoint LogoCentre;

  // LogoPose. The angles get their start values (127, 127, 0) from PrimeTrail and the sway
  // indexes theirs (20, 100) from BuildTables; the rest start as they stand here.
  uint8_t TiltAngle = 0;
  uint8_t TurnAngle = 0;
  uint8_t RollAngle = 0;
  uint8_t TiltIndex = 0;
  uint8_t TurnIndex = 0;
  uint8_t ZoomIndex = 0;
  uint8_t SwayIndexX = 0;
  uint8_t SwayIndexY = 0;
  int16_t LogoDrop = 300;

 private:
  uint8_t* const& frame_buffer_;
};

}  // namespace logo
