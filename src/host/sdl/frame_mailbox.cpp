/*
 * Triple buffering by pointer swaps under one lock: Post moves back into middle, Take moves middle
 * into front, and pixels are never copied.
 */
#include "host/sdl/frame_mailbox.h"

#include <utility>

namespace host {

FrameMailbox::FrameMailbox()
    : back_(std::make_unique<Frame>()),
      middle_(std::make_unique<Frame>()),
      front_(std::make_unique<Frame>()) {}

bool FrameMailbox::Post() {
  std::lock_guard lock(mutex_);
  std::swap(back_, middle_);
  const bool was_empty = !middle_full_;
  // A full middle here means the consumer never took the frame just swapped out to back.
  if (!was_empty) ++replaced_;
  middle_full_ = true;
  return was_empty;
}

const Frame* FrameMailbox::Take() {
  std::lock_guard lock(mutex_);
  if (!middle_full_) return nullptr;
  std::swap(middle_, front_);
  middle_full_ = false;
  taken_any_ = true;
  return front_.get();
}

int64_t FrameMailbox::replaced() const {
  std::lock_guard lock(mutex_);
  return replaced_;
}

}  // namespace host
