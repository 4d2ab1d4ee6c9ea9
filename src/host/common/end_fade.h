// The end of the show's sound. When the show ends the chip falls silent at full level, and an
// output that simply stops there clicks; so every output holds back its newest few milliseconds
// and, at the end, lets them fade linearly to zero instead.
//   host::EndFade fade(48000);
//   size_t n = fade.Pass(in, count, out);   // out gets the samples older than the hold
//   n = fade.Finish(out);                   // the held samples, faded; room for hold_frames()
// A file output starts with an empty hold: it gets the same samples at the same places, only
// the last ones faded. A real-time output that must hand on as many samples as it takes starts
// with the hold full of silence (`primed`): its sound then comes kMilliseconds later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class EndFade {
 public:
  static constexpr int kMilliseconds = 5;

  explicit EndFade(int sample_rate, bool primed = false);

  // Takes `count` new samples and writes into `out` (room for `count`; it may be `in` itself)
  // those that leave the hold, oldest first. Returns how many: `count` once the hold is full.
  size_t Pass(const int16_t* in, size_t count, int16_t* out);

  // The show ended: writes the held samples into `out`, the first at nearly its full level and
  // the last at zero. Returns how many; the hold is empty afterwards.
  size_t Finish(int16_t* out);

  size_t hold_frames() const { return hold_; }

 private:
  size_t hold_;
  std::vector<int16_t> held_;     // the newest samples, oldest first; at most hold_
  std::vector<int16_t> scratch_;  // held_ followed by the new samples
};

}  // namespace host
