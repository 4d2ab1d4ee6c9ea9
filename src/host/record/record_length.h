// How long a recording is: the frame of the key, the fade after it, and a frame's duration.
//   host::RecordLength length = host::PlanRecordLength(options);
#pragma once

#include <cstdint>

#include "host/common/options.h"
#include "pc/vga.h"

namespace host {

inline constexpr int64_t kDefaultRecordSeconds = 30;
// One frame of the video is one retrace of the VGA: 359,200 dots at 25.175 MHz.
inline constexpr double kFrameSeconds =
    static_cast<double>(pc::Vga::kDotsPerFrame) / static_cast<double>(pc::Vga::kDotClockHz);

// The key arrives during frame `key_frame`; with the program's closing fade (`fade_frames`
// retraces after the key, which the entry takes from the intro) the recording has `frames`.
struct RecordLength {
  int64_t key_frame = 0;
  int64_t frames = 0;
};
// --frames N: the key in frame N. --seconds S (default 30): round(S x the frame rate) frames in
// all, fade included, and never fewer than one frame of the show.
RecordLength PlanRecordLength(const Options& options, int64_t fade_frames);

}  // namespace host
