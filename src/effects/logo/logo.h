// The vector logo: its model, the 3-D rotation and perspective projection of the current pose,
// the store of the last five projected poses and the per-frame drawing of that motion trail.
//   logo::Logo logo;
//   logo.BuildTables(); logo.ScaleLogo(); logo.PrimeTrail();
//   each frame: logo.DrawLogo(frame_buffer);   // the 320 x 200 picture it draws into
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/overlay_bands.h"
#include "effects/logo/draw_line.h"
#include "effects/logo/logo_lines.h"
#include "effects/logo/tables.h"

namespace logo {

constexpr int kTrailLength = 5;
// Room for the on-screen pixels of one pose. Every pose the motion produces needs fewer (the
// trail tests walk them all); a pose that did not fit would be drawn from its end points.
// Lines rasterised eight at a time also store a line's last pixel again while the longest of its
// eight goes on, so a pose takes more room there.
constexpr int kPosePixelCapacity = kRasterInLanes ? 4096 : 2560;
// The drawing's distinct end points; lines share their corners.
constexpr int kMaxLogoPoints = 2 * kLogoLineCount;

struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// One projected pose: the screen coordinates of every segment, in LogoLines order.
using TrailFrame = std::array<LogoLine, kLogoLineCount>;

class Logo {
 public:
  Logo();

  void BuildTables();
  void ScaleLogo();  // also notes which end points the lines share
  void PrimeTrail();
  // older_poses_drawn: the picture already holds trail frames 2 to 5 (AgeTrail made them from
  // the last picture), and only the newest pose is drawn.
  void DrawLogo(uint8_t* frame, bool older_poses_drawn = false);
  // Turns the last composed picture into the start of the next one in place: the pixels of trail
  // frames 1 to 4, colours 1 to 4, become one colour older, as frames 2 to 5 of the next picture
  // are drawn; everything else becomes 0, as after ClearBuffer. The rows of the bands were drawn
  // over after the logo: what they held before is read from what the bands kept instead.
  // Called before DrawLogo(frame, true) moves the trail.
  void AgeTrail(uint8_t* frame, const display::OverlayBands& bands) const;
  // The rows AgeTrail reads, those of trail frames 1 to 4 (none when bottom < top): of the
  // bands' rows, only these need keeping.
  struct Rows {
    int top, bottom;
  };
  Rows AgedRows() const;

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

  // The on-screen pixels of trail frame n (1..5) as offsets into the picture, in the order
  // DrawLine sets them; ProjectLogo makes them for frame 1 and ShiftTrail moves them along with
  // the frames, so each pose is rasterised once. LogoTrail must change only through those two.
  struct PosePixels {
    std::array<uint16_t, kPosePixelCapacity + kRasterSlack> offsets;  // slack for RasteriseLine
    uint16_t count;
    bool complete;  // false: the pose did not fit and is drawn line by line
    // The screen rows that hold all the pose's pixels, from its end points clipped to the
    // screen, both included; none when bottom < top. Measured only with a vector unit, where a
    // frame starts from the last picture.
    int16_t top, bottom;
  };
  const PosePixels& TrailPixels(int n) const { return pose_pixels_[PixelSlot(n)]; }
  int LogoPointCount() const { return point_count_; }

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
  std::size_t PixelSlot(int n) const {
    return (newest_slot_ + static_cast<std::size_t>(n) - 1) % kTrailLength;
  }
  void MeasurePose();
  void RasterisePose();
  void DrawPose(int n, uint8_t* frame);

  // The distinct model points and, per line, the indexes of its two ends among them.
  struct LineEnds {
    uint16_t first, second;
  };
  std::array<ScreenPoint, kMaxLogoPoints> model_points_{};
  std::array<ScreenPoint, kMaxLogoPoints> screen_points_{};
  std::array<LineEnds, kLogoLineCount> line_ends_{};
  int point_count_ = 0;

  // The distinct model x values (columns) and y values (rows), each point's among them, and the
  // rotation terms of each for the pose being projected.
  struct PointTerms {
    uint16_t column, row;
  };
  struct ColumnTerms {
    int32_t cos_turn_x, sin_turn_x;
  };
  struct RowTerms {
    int32_t sin_turn_z1, cos_turn_z1, sin_roll_y1, cos_roll_y1;
  };
  std::array<int16_t, kMaxLogoPoints> columns_{};
  std::array<int16_t, kMaxLogoPoints> rows_{};
  std::array<PointTerms, kMaxLogoPoints> point_terms_{};
  std::array<ColumnTerms, kMaxLogoPoints> column_terms_{};
  std::array<RowTerms, kMaxLogoPoints> row_terms_{};
  int column_count_ = 0;
  int row_count_ = 0;

  // With a vector unit the lines are rasterised eight at a time, in groups of lines alike in the
  // drawing (same direction, same length), so that the eight walks end close together: the
  // line of every lane, and the newest pose's end points lane by lane.
  static constexpr int kLaneGroups =
      kRasterInLanes ? (kLogoLineCount + kRasterLanes - 1) / kRasterLanes : 0;
  struct LaneLines {
    std::array<int16_t, kRasterLanes> x1, y1, x2, y2;
  };
  std::array<uint8_t, kLaneGroups * kRasterLanes> lane_line_{};
  std::array<LaneLines, kLaneGroups> lane_lines_{};

  std::array<PosePixels, kTrailLength> pose_pixels_{};
  std::size_t newest_slot_ = 0;
};

}  // namespace logo
