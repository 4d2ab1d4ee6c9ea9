// Pictures wait here, small and unscaled, until ffmpeg takes them: it may want sound well ahead
// of the pictures (a tenth of a second while it starts), and the sound only comes as the show
// goes on. The newest picture is held until the next retrace says how long it stayed.
//   host::PictureFeed feed(encoder, 1280, 960);
//   feed.Hold(vga);                  // at a retrace: the picture now on the screen
//   feed.Commit(2);                  // at the next one: it stayed two frames
//   if (!feed.Feed(false)) ...;      // ffmpeg stopped
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "host/common/look.h"
#include "host/record/ffmpeg_pipe.h"
#include "host/record/yuv.h"
#include "pc/vga.h"

namespace host {

class PictureFeed {
 public:
  static constexpr size_t kMaxWaiting = 512;  // 7 s of show, 33 MB

  PictureFeed(FfmpegPipe& encoder, int width, int height, Look look = Look::kSharp);
  ~PictureFeed();

  void Hold(const pc::Vga& vga);
  // The held picture goes into the queue, shown for `copies` frames.
  void Commit(int64_t copies);
  // Hands queued pictures to ffmpeg as far as it takes them; waits only when the queue is full,
  // or with all until every one is written. False when ffmpeg stopped.
  bool Feed(bool all);

  int64_t frames_sent() const { return frames_sent_; }
  std::function<void(int64_t frames_sent)> on_sent;

 private:
  struct Shown;

  FfmpegPipe& encoder_;
  Yuv420Scaler scaler_;
  std::vector<uint8_t> frame_;  // the front picture, in ffmpeg's hands until written
  bool front_scaled_ = false;
  std::unique_ptr<Shown> held_;
  std::deque<std::unique_ptr<Shown>> waiting_;
  std::vector<std::unique_ptr<Shown>> spare_;
  int64_t frames_sent_ = 0;
};

}  // namespace host
