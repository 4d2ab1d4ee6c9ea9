// `velmora --record FILE`: the show on the virtual clock, faster than real time, written as a
// video at the VGA's own rate (25,175,000 / 359,200 frames a second) with the song from the same
// clock, encoded by the ffmpeg program.
//   int exit_code = host::RunRecord(options, program);
// Video time 0 is the start of the first retrace, when the first picture appears; the sound
// starts at the same PC moment (the samples before it are left out), so both stay in step to the
// sample for any length. The recording ends with the last frame of the fade-out, at the switch
// back to text mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/common/program.h"

namespace host {

// Frames of the closing fade-out: it takes 64 retraces after the key.
inline constexpr int64_t kFadeFrames = 64;
inline constexpr int64_t kDefaultRecordSeconds = 30;

// The key arrives during frame `key_frame`; with the fade the recording has `frames` frames.
struct RecordLength {
  int64_t key_frame = 0;
  int64_t frames = 0;
};
// --frames N: the key in frame N. --seconds S (default 30): round(S x the frame rate) frames in
// all, fade included, and never fewer than one frame of the show.
RecordLength PlanRecordLength(const Options& options);

// The container and codecs follow the file name: .mkv (H.264, AAC), .webm (VP9, Opus), anything
// else MP4 (H.264, AAC). With `fps` (60) ffmpeg keeps, at each 1/60 s, the picture then on the
// screen: frames are dropped evenly and the length and the sound stay as they are; 0 keeps
// every retrace.
std::vector<std::string> FfmpegArguments(const std::string& file_name, const std::string& output,
                                         int width, int height, int sample_rate, int fps = 0);

// The first executable regular file called `name` in a colon-separated directory list like PATH
// (an empty entry is the current directory); empty when there is none.
std::string FindProgram(const std::string& name, const std::string& directories);

int RunRecord(const Options& options, const Program& program);

}  // namespace host
