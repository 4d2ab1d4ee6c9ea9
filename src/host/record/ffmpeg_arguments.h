// The ffmpeg command line of a recording: raw pictures on pipe 0, raw sound on pipe 3, the
// container and codecs from the file name.
//   auto args = host::FfmpegArguments("show.webm", partial_name, 1280, 960, 48000, 60);
#pragma once

#include <string>
#include <vector>

namespace host {

// The container and codecs follow the file name: .mkv (H.264, AAC), .webm (VP9, Opus), anything
// else MP4 (H.264, AAC). With `fps` (60) ffmpeg keeps, at each 1/60 s, the picture then on the
// screen: frames are dropped evenly and the length and the sound stay as they are; 0 keeps
// every retrace. `output` is the file ffmpeg writes (a temporary name beside `file_name`); with
// `output_fd` ffmpeg writes that descriptor instead (a pipe or a device it cannot seek in: an
// MP4 is then fragmented, the index ahead of each piece).
std::vector<std::string> FfmpegArguments(const std::string& file_name, const std::string& output,
                                         int width, int height, int sample_rate, int fps = 0,
                                         int output_fd = -1);

}  // namespace host
