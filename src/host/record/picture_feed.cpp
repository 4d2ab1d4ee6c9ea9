/*
 * Queues captured retrace pictures, each with a repeat count, and feeds them to the encoder. Hold
 * captures into held_, and Commit queues it and takes a recycled buffer from spare_. Feed scales
 * the front picture once and sends that frame `copies` times before recycling the buffer.
 */
#include "host/record/picture_feed.h"

#include <algorithm>

#include "host/common/picture.h"

namespace host {

// The picture of one retrace, and how many frames it stays on the screen.
struct PictureFeed::Shown : Picture {
  int64_t copies = 0;
};

PictureFeed::PictureFeed(FfmpegPipe& encoder, int width, int height, Look look)
    : encoder_(encoder),
      scaler_(width, height, look),
      frame_(scaler_.frame_bytes()),
      held_(std::make_unique<Shown>()) {}

PictureFeed::~PictureFeed() = default;

void PictureFeed::Hold(const pc::Vga& vga) { held_->Capture(vga); }

void PictureFeed::Commit(int64_t copies) {
  held_->copies = copies;
  waiting_.push_back(std::move(held_));
  if (spare_.empty()) {
    held_ = std::make_unique<Shown>();
  } else {
    held_ = std::move(spare_.back());
    spare_.pop_back();
  }
}

bool PictureFeed::Feed(bool all) {
  for (;;) {
    if (!encoder_.picture_done()) {
      // Blocks only when finishing or when the queue has reached kMaxWaiting, so capture runs
      // ahead unless the encoder falls behind.
      const bool wait = all || waiting_.size() >= kMaxWaiting;
      if (!encoder_.Pump(wait)) return false;
      if (!encoder_.picture_done()) return true;
    }
    if (waiting_.empty()) return encoder_.Pump(false);
    Shown& next = *waiting_.front();
    if (!front_scaled_) {
      // Scaled once per picture, and only after the previous send is done, so frame_ stays
      // unchanged while the encoder reads it.
      scaler_.Scale(next, frame_.data());
      front_scaled_ = true;
    }
    encoder_.SendPicture(frame_.data(), frame_.size());
    ++frames_sent_;
    if (on_sent) on_sent(frames_sent_);
    if (--next.copies == 0) {
      spare_.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
      front_scaled_ = false;
    }
  }
}

}  // namespace host
