// Which frame of the show each refresh of a fixed-rate display presents. The show makes 70.086
// frames a second; a 60 Hz display shows 60 of them. Taking at each refresh whatever frame
// arrived last drops frames where the two clocks happen to cross, and the crossings move with
// every millisecond of jitter: an uneven stutter. Here the refreshes are counted and the show
// advances by the same amount at each, so the frames skipped (or repeated, above 70 Hz) fall in
// a fixed pattern. Where the display's rate shows a 70 Hz show in a short pattern (60 Hz: one
// frame in seven skipped; 75 Hz: one in 15 repeated; 120 Hz: 7 frames in 12 refreshes) that
// pattern is kept exactly, and the 0.086 frames a second that 70.086 leaves over are made up
// when the show has drifted 3/4 of a frame from the clock (every 11.6 s at 60.000 Hz), at a
// refresh where the pattern takes its smaller step: one more frame skipped, or a repeat left out.
// Other rates (144 Hz) advance by the measured period. The jitter of the refresh times changes
// nothing: the clock is only looked at through a long average.
//   host::RefreshCadence cadence(60.0, host::RefreshCadence::Mode::kExact);
//   each refresh, at PC time t:   Choice c = cadence.At(t);   show c.frame
//   smooth: show c.frame and c.frame + 1 mixed, c.weight / 256 of the later one
// The show's position at a refresh lags its clock by 1.25 frames (2.25 when smooth), so the
// frames named are ones the main line has already made.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace host {

class RefreshCadence {
 public:
  enum class Mode { kExact, kSmooth };
  static constexpr uint32_t kWeightOne = 256;

  struct Choice {
    int64_t frame = 0;    // the retrace whose picture is shown
    uint32_t weight = 0;  // smooth: the share of frame + 1, of kWeightOne; 0 when exact
  };

  // refresh_hz: the display's rate as the system reports it, 0 when unknown (then the first
  // refreshes measure it).
  RefreshCadence(double refresh_hz, Mode mode);

  // The refresh presented at PC time t (times only increase).
  Choice At(pc::Nanoseconds t);

  // The refresh period measured so far, in the VGA's dots (25.175 MHz).
  int64_t period_dots() const { return period_dots_; }

 private:
  void Anchor(int64_t dots);
  void StartBlock(int64_t dots);
  // The frame at a position (in 1/720720 dots), and how far into it in dots.
  static int64_t FrameAt(__int128 position, int64_t* rest = nullptr);
  // The show's advance a refresh when exact: p/q frames exactly where the display's rate is that of
  // a 70 Hz show shown in a fixed pattern (60 Hz: 7/6), else the measured period.
  void Snap();

  Mode mode_;
  int64_t lag_dots_;
  int64_t nominal_period_dots_;
  int64_t period_dots_;
  // The measurement: the first refresh's time and the refreshes counted since.
  bool started_ = false;
  int64_t last_dots_ = 0;
  int64_t count_ = 0;
  // The block of refreshes being measured: its first count and time, and the sums of a
  // straight-line fit of time over count.
  int64_t block_length_ = 0;
  int64_t block_start_ = 0;
  int64_t block_first_dots_ = 0;
  long double fit_n_ = 0, fit_k_ = 0, fit_kk_ = 0, fit_y_ = 0, fit_ky_ = 0;
  // The show's position at the refresh, advanced by period_dots_ each refresh, and how far the
  // clock is from it on average (the average keeps jitter out of any decision).
  __int128 position_ = 0;  // in 1/720720 dots
  __int128 advance_ = 0;
  int64_t last_frame_ = INT64_MIN;
  int64_t error_ = 0;
};

}  // namespace host
