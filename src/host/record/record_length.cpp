/*
 * Turns --frames or --seconds into the frame of the key and the recording's total length, fade
 * included.
 */
#include "host/record/record_length.h"

#include <algorithm>
#include <cmath>

namespace host {

RecordLength PlanRecordLength(const Options& options, int64_t fade_frames) {
  int64_t key_frame = 0;
  if (options.frames) {
    key_frame = *options.frames;
  } else {
    const double seconds = options.seconds.value_or(static_cast<double>(kDefaultRecordSeconds));
    const auto frames =
        static_cast<int64_t>(std::llround(seconds * static_cast<double>(pc::Vga::kDotClockHz) /
                                          static_cast<double>(pc::Vga::kDotsPerFrame)));
    // 30 s at about 70.09 frames a second rounds to 2103 frames. With 60 fade frames, the key
    // falls in frame 2043; the result is never below 1.
    key_frame = std::max<int64_t>(1, frames - fade_frames);
  }
  return {key_frame, key_frame + fade_frames};
}

}  // namespace host
