#include "host/sdl/refresh_cadence.h"

#include <algorithm>
#include <cmath>

#include "pc/vga.h"

namespace host {

namespace {

constexpr int64_t kFrameDots = pc::Vga::kDotsPerFrame;
constexpr int64_t kRetraceDot = pc::Vga::kRetraceStartLine * pc::Vga::kDotsPerLine;
// A gap longer than this (the process was stopped, the window hidden) starts the count afresh.
constexpr int64_t kLostDots = pc::Vga::kDotClockHz / 4;
// The blocks of refreshes over which the period is measured, each longer than the last up to
// kLongestBlock: the show advances by one amount through a block, so the pattern stays fixed.
// The first block is short only when the system gave no rate to start from.
constexpr int64_t kFirstBlock = 16;
constexpr int64_t kTrustedBlock = 128;
constexpr int64_t kLongestBlock = 4096;
// A slip is made when the clock is this far from the show's position on average; after one the
// distance is a quarter frame the other way, so jitter cannot undo it at once.
constexpr int64_t kSlipDots = kFrameDots * 3 / 4;
// The show's position is kept in parts of a dot fine enough for an advance of p/q frames a
// refresh, q up to kMostRefreshes, to be exact.
constexpr int64_t kMostRefreshes = 16;
constexpr int64_t kParts = 720720;  // divisible by 1 to 16
// A display whose period is this close to p/q frames of a 70 Hz show, q up to kMostRefreshes.
constexpr double kNearEnough = 0.003;
constexpr double kEvenShowHz = 70.0;

int64_t DotsAt(pc::Nanoseconds t) {
  return static_cast<int64_t>(static_cast<__int128>(t) * pc::Vga::kDotClockHz / 1'000'000'000);
}

}  // namespace

RefreshCadence::RefreshCadence(double refresh_hz, Mode mode)
    : mode_(mode),
      lag_dots_((mode == Mode::kSmooth ? 9 : 5) * kFrameDots / 4),
      nominal_period_dots_(
          refresh_hz >= 1.0
              ? static_cast<int64_t>(static_cast<double>(pc::Vga::kDotClockHz) / refresh_hz)
              : 0),
      period_dots_(nominal_period_dots_ > 0 ? nominal_period_dots_ : kFrameDots) {}

void RefreshCadence::Anchor(int64_t dots) {
  started_ = true;
  last_dots_ = dots;
  count_ = 0;
  block_length_ = nominal_period_dots_ > 0 ? kTrustedBlock : kFirstBlock;
  StartBlock(dots);
  position_ = static_cast<__int128>(dots - lag_dots_) * kParts;
  error_ = 0;
  Snap();
}

void RefreshCadence::Snap() {
  advance_ = static_cast<__int128>(period_dots_) * kParts;
  // Mixing frames follows the show's own time: a whole frame's slip would show.
  if (mode_ == Mode::kSmooth) return;
  const double frames =
      static_cast<double>(period_dots_) * kEvenShowHz / static_cast<double>(pc::Vga::kDotClockHz);
  for (int64_t q = 1; q <= kMostRefreshes; ++q) {
    const auto p = static_cast<int64_t>(frames * static_cast<double>(q) + 0.5);
    const double fraction = static_cast<double>(p) / static_cast<double>(q);
    if (p > 0 && std::abs(fraction - frames) <= kNearEnough * frames) {
      advance_ = static_cast<__int128>(kFrameDots) * kParts / q * p;
      return;
    }
  }
}

int64_t RefreshCadence::FrameAt(__int128 position, int64_t* rest) {
  const auto into = static_cast<int64_t>(position / kParts) - kRetraceDot;
  int64_t frame = into / kFrameDots;
  int64_t left = into % kFrameDots;
  if (left < 0) {
    --frame;
    left += kFrameDots;
  }
  if (rest != nullptr) *rest = left;
  return frame;
}

void RefreshCadence::StartBlock(int64_t dots) {
  block_start_ = count_;
  block_first_dots_ = dots;
  fit_n_ = 1;
  fit_k_ = fit_kk_ = fit_y_ = fit_ky_ = 0;
}

RefreshCadence::Choice RefreshCadence::At(pc::Nanoseconds t) {
  const int64_t dots = DotsAt(t);
  if (!started_ || dots - last_dots_ > kLostDots || dots < last_dots_) {
    Anchor(dots);
  } else {
    // Refreshes that passed without a present still move the show on. Counted from where the
    // last refresh was on average, so that the jitter of two neighbouring times never adds up.
    const int64_t last = static_cast<int64_t>(position_ / kParts) + lag_dots_ + error_;
    const int64_t refreshes = std::max<int64_t>(1, (dots - last + period_dots_ / 2) / period_dots_);
    last_dots_ = dots;
    count_ += refreshes;
    // The period from a straight line through this block's refresh times (least squares: the
    // jitter of any one time barely moves it), taken at the end of the block.
    const auto k = static_cast<long double>(count_ - block_start_);
    const auto y = static_cast<long double>(dots - block_first_dots_);
    ++fit_n_;
    fit_k_ += k;
    fit_kk_ += k * k;
    fit_y_ += y;
    fit_ky_ += k * y;
    if (count_ - block_start_ >= block_length_) {
      const long double n = fit_n_;
      const long double slope = (n * fit_ky_ - fit_k_ * fit_y_) / (n * fit_kk_ - fit_k_ * fit_k_);
      block_length_ = std::min(block_length_ * 8, kLongestBlock);
      // The next block also takes back, evenly, how far the show's position is from the clock.
      if (slope > 0) period_dots_ = static_cast<int64_t>(slope + 0.5L) + error_ / block_length_;
      Snap();
      StartBlock(dots);
    }
    position_ += refreshes * advance_;
    // A slip of a whole frame only when the clock has moved half a frame away on average: a
    // display slower or faster than measured, never a late or early wake.
    constexpr int64_t kSmoothing = 16;
    const auto off = static_cast<int64_t>(dots - lag_dots_ - position_ / kParts);
    error_ += (off - error_) / kSmoothing;
    // A slip goes where the pattern takes its smaller step (or, back, its larger), so that no
    // two frames are skipped at once and no frame is shown a refresh longer than the others.
    const int64_t step = FrameAt(position_) - last_frame_;
    const auto smaller =
        static_cast<int64_t>(advance_ / (static_cast<__int128>(kFrameDots) * kParts));
    if (error_ > kSlipDots && step <= smaller) {
      position_ += static_cast<__int128>(kFrameDots) * kParts;
      error_ -= kFrameDots;
    } else if (error_ < -kSlipDots && step > smaller) {
      position_ -= static_cast<__int128>(kFrameDots) * kParts;
      error_ += kFrameDots;
    }
  }
  int64_t rest = 0;
  int64_t frame = FrameAt(position_, &rest);
  // A slip back (the display slower than measured) holds the frame; the show never goes back.
  if (frame < last_frame_) {
    frame = last_frame_;
    rest = 0;
  }
  last_frame_ = frame;
  Choice choice;
  choice.frame = frame;
  if (mode_ == Mode::kSmooth) choice.weight = static_cast<uint32_t>(rest * kWeightOne / kFrameDots);
  return choice;
}

}  // namespace host
