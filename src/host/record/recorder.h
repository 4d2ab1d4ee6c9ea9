// `velmora --record FILE`: the show on the virtual clock, faster than real time, written as a
// video at the VGA's own rate (25,175,000 / 359,200 frames a second) with the song from the same
// clock, encoded by the ffmpeg program.
//   int exit_code = host::RunRecord(options, program, fade_frames);
// Video time 0 is the start of the first retrace, when the first picture appears; the sound
// starts at the same PC moment (the samples before it are left out), so both stay in step to the
// sample for any length. The recording ends with the last frame of the fade-out, at the switch
// back to text mode. SIGINT, SIGTERM and SIGHUP end it early, keeping nothing (exit code 128 +
// the signal).
#pragma once

#include <cstdint>

#include "host/common/options.h"
#include "host/common/program.h"

namespace host {

// fade_frames: the retraces the program's closing fade takes after its key.
int RunRecord(const Options& options, const Program& program, int64_t fade_frames);

}  // namespace host
