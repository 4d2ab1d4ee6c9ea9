/*
 * Delays a mono sample stream by a fixed hold of sample_rate x 5 / 1000 samples (240 at 48 kHz),
 * then fades that held tail at the end.
 */
#include "host/common/end_fade.h"

#include <algorithm>

namespace host {

EndFade::EndFade(int sample_rate, bool primed)
    : hold_(static_cast<size_t>(sample_rate) * kMilliseconds / 1000) {
  held_.reserve(hold_);
  if (primed) held_.assign(hold_, 0);
}

size_t EndFade::Pass(const int16_t* in, size_t count, int16_t* out) {
  scratch_.assign(held_.begin(), held_.end());
  scratch_.insert(scratch_.end(), in, in + count);
  // Only the excess over the hold leaves. Unprimed at 48 kHz, a first Pass of 100 samples returns
  // 0 and keeps all 100.
  const size_t leaving = scratch_.size() > hold_ ? scratch_.size() - hold_ : 0;
  std::copy_n(scratch_.begin(), leaving, out);
  held_.assign(scratch_.begin() + static_cast<std::ptrdiff_t>(leaving), scratch_.end());
  return leaving;
}

size_t EndFade::Finish(int16_t* out) {
  // Sample i of n keeps (n - 1 - i) / n of its level: the last one is silence.
  const auto n = static_cast<int32_t>(held_.size());
  for (int32_t i = 0; i < n; ++i) {
    // With n = 240, sample 0 keeps 239/240 of its level and sample 239 becomes 0. Division
    // truncates toward zero for negative samples.
    out[i] = static_cast<int16_t>(held_[static_cast<size_t>(i)] * (n - 1 - i) / n);
  }
  held_.clear();
  return static_cast<size_t>(n);
}

}  // namespace host
