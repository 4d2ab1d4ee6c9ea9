// What a headless session shows and sounds, handed to ffmpeg in step. Frame n is the picture of
// retrace n, on the screen from its start to that of retrace n + 1; video time 0 is the first
// retrace of mode 13h, and the sound starts at the same PC moment. The switch back to text mode
// ends the recording with the last frame of the fade-out.
//   host::ShowCapture capture(session, encoder, 1280, 960, progress);  // takes the callbacks
//   session.Run(program);
//   if (capture.started() && !capture.failed()) capture.Finish();
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/end_fade.h"
#include "host/common/look.h"
#include "host/headless/session.h"
#include "host/record/ffmpeg_pipe.h"
#include "host/record/picture_feed.h"
#include "host/record/progress_line.h"

namespace host {

class ShowCapture {
 public:
  ShowCapture(HeadlessSession& session, FfmpegPipe& encoder, int width, int height, Look look,
              ProgressLine& progress);
  ShowCapture(const ShowCapture&) = delete;
  ShowCapture& operator=(const ShowCapture&) = delete;

  // After the show: the sound up to the end of the last frame, the last picture, and the end of
  // both streams. Waits until ffmpeg took everything.
  void Finish();

  bool started() const { return first_number_ != 0; }  // a picture of mode 13h was shown
  bool failed() const { return encoder_failed_; }      // ffmpeg stopped taking the show
  int64_t frames_sent() const { return feed_.frames_sent(); }

 private:
  void OnAudio(const int16_t* samples, size_t count);
  void OnRetrace(int64_t number, const pc::Vga& vga);
  void OnModeSet(uint8_t mode);
  // Ends the show early, as a key does: a signal came or ffmpeg stopped.
  void Stop();
  void EndSoundAtHeldPicture();

  HeadlessSession& session_;
  FfmpegPipe& encoder_;
  PictureFeed feed_;
  ProgressLine& progress_;
  int sample_rate_;
  int64_t first_number_ = 0;  // 0 until the first picture of mode 13h
  int64_t held_number_ = 0;   // the newest picture, held by the feed
  bool ended_ = false;        // the display left mode 13h: the recording is complete
  bool stopping_ = false;     // ffmpeg stopped, or a signal: the show is ended early
  bool encoder_failed_ = false;
  int64_t sample_number_ = 0;  // of the next sample the clock renders
  int64_t end_sample_ = INT64_MAX;
  EndFade fade_;  // the sound's last milliseconds fade out
  std::vector<int16_t> faded_;
};

}  // namespace host
