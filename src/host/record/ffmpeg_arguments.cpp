#include "host/record/ffmpeg_arguments.h"

#include <initializer_list>

#include "host/common/file_extension.h"
#include "pc/vga.h"

namespace host {

std::vector<std::string> FfmpegArguments(const std::string& file_name, const std::string& output,
                                         int width, int height, int sample_rate, int fps,
                                         int output_fd) {
  std::vector<std::string> args;
  auto add = [&args](std::initializer_list<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  add({"-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
  // The pictures: exactly one per retrace, at the rate of the VGA's dot clock.
  add({"-f", "rawvideo", "-pix_fmt", "yuv420p"});
  add({"-video_size", std::to_string(width) + "x" + std::to_string(height)});
  add({"-framerate",
       std::to_string(pc::Vga::kDotClockHz) + "/" + std::to_string(pc::Vga::kDotsPerFrame)});
  add({"-i", "pipe:0"});
  // The sound, from the same clock. Its format is given, so ffmpeg need not study it: it would
  // read most of a second of it before it takes more pictures.
  add({"-probesize", "32", "-analyzeduration", "1"});
  add({"-f", "s16le", "-ar", std::to_string(sample_rate), "-ac", "1", "-i", "pipe:3"});
  add({"-map", "0:v:0", "-map", "1:a:0"});
  // What Yuv420Scaler makes, named so that players turn it back into the same colours.
  add({"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"});
  add({"-color_range", "tv"});
  if (fps > 0) add({"-vf", "fps=" + std::to_string(fps)});
  const std::string ext = FileExtension(file_name);
  if (ext == "webm") {
    // VP9's real-time mode: the good-quality modes run at a third of real time on two cores.
    add({"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "realtime"});
    add({"-cpu-used", "6", "-row-mt", "1", "-tile-columns", "2"});
    add({"-c:a", "libopus", "-b:a", "96k", "-f", "webm"});
  } else {
    // The fastest preset: 30 s of show at 1280 x 960 take 22 s of CPU with ffmpeg instead of 51
    // with veryfast, for files about twice the size (some 2 MB a second).
    add({"-c:v", "libx264", "-preset", "ultrafast", "-crf", "16"});
    add({"-c:a", "aac", "-b:a", "128k"});
    if (ext == "mkv") {
      add({"-f", "matroska"});
    } else {
      add({"-movflags",
           output_fd >= 0 ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart", "-f",
           "mp4"});
    }
  }
  // "file:" keeps ffmpeg from reading the name as an option or another protocol.
  add({output_fd >= 0 ? "pipe:" + std::to_string(output_fd) : "file:" + output});
  return args;
}

}  // namespace host
