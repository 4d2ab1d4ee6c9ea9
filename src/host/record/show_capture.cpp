/*
 * Turns the session's callbacks into ffmpeg's input. Each retrace in mode 13h queues the held
 * picture for the retraces it stayed, then holds the new one. Sound from the first picture on is
 * faded and queued up to end_sample_, which the switch away from 13h fixes at the held retrace. A
 * signal or a failed feed presses Escape once, and Finish flushes what remains.
 */
#include "host/record/show_capture.h"

#include <algorithm>

#include "host/common/keystrokes.h"
#include "host/common/picture.h"
#include "host/common/stop_signals.h"

namespace host {

ShowCapture::ShowCapture(HeadlessSession& session, FfmpegPipe& encoder, int width, int height,
                         Look look, ProgressLine& progress)
    : session_(session),
      encoder_(encoder),
      feed_(encoder, width, height, look),
      progress_(progress),
      sample_rate_(session.machine().config().sample_rate),
      fade_(sample_rate_) {
  feed_.on_sent = [this](int64_t frames) { progress_.Update(frames); };
  session.on_audio() = [this](const int16_t* samples, size_t count) { OnAudio(samples, count); };
  session.on_retrace = [this](int64_t number, const pc::Vga& vga) { OnRetrace(number, vga); };
  session.on_mode_set = [this](uint8_t mode) { OnModeSet(mode); };
}

void ShowCapture::Stop() {
  if (stopping_) return;
  stopping_ = true;
  session_.machine().keyboard().Press(kEscapeKeystroke);
}

void ShowCapture::OnAudio(const int16_t* samples, size_t count) {
  const int64_t begin = sample_number_;
  sample_number_ += static_cast<int64_t>(count);
  // Samples rendered before the first picture or after a stop are still counted, so sample_number_
  // keeps pace with the clock.
  if (first_number_ == 0 || stopping_) return;
  // Clips the block at end_sample_. With begin 1000, a block of 512 and an end of 1200, only 200
  // samples pass through the fade.
  const int64_t upto = std::min(sample_number_, end_sample_);
  if (upto <= begin) return;
  faded_.resize(static_cast<size_t>(upto - begin));
  encoder_.QueueAudio(faded_.data(),
                      fade_.Pass(samples, static_cast<size_t>(upto - begin), faded_.data()));
}

void ShowCapture::OnRetrace(int64_t number, const pc::Vga& vga) {
  if (StopSignals::Caught() != 0 || encoder_failed_) Stop();
  if (stopping_ || ended_ || vga.mode() != kGraphicsMode) return;
  if (first_number_ == 0) {
    first_number_ = number;
  } else {
    // A retrace the main line slept through showed the same picture again.
    feed_.Commit(number - held_number_);
    if (!feed_.Feed(false)) {
      encoder_failed_ = true;
      Stop();
      return;
    }
  }
  feed_.Hold(vga);
  held_number_ = number;
}

void ShowCapture::OnModeSet(uint8_t mode) {
  if (first_number_ == 0 || ended_ || stopping_ || mode == kGraphicsMode) return;
  ended_ = true;
  EndSoundAtHeldPicture();
  progress_.Clear();  // for the farewell line
}

void ShowCapture::EndSoundAtHeldPicture() {
  // The retrace start of the held picture, converted to a sample number at sample_rate_, so the
  // sound ends where that picture's frame begins.
  end_sample_ = pc::MulDiv(pc::Vga::RetraceStart(held_number_), sample_rate_, pc::kSecond);
}

void ShowCapture::Finish() {
  // The run-time left the program another way than through text mode.
  if (!ended_) EndSoundAtHeldPicture();
  // The sound of the last frame: the program ended at its start, the chip sounds through it.
  session_.clock().SleepUntil(pc::Vga::RetraceStart(held_number_));
  faded_.resize(fade_.hold_frames());
  encoder_.QueueAudio(faded_.data(), fade_.Finish(faded_.data()));
  encoder_.EndAudio();
  // The last held picture gets one frame, and Feed(true) then blocks until every queued picture is
  // written.
  feed_.Commit(1);
  encoder_failed_ = !feed_.Feed(true);
}

}  // namespace host
