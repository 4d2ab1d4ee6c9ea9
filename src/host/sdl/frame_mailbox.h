// Hands pictures from the machine's main line to the window's thread: the newest wins, and
// neither side ever waits for the other beyond a pointer swap.
//   Frame& f = box.back();  ...fill f...;  if (box.Post()) wake the window thread;
//   if (const Frame* f = box.Take()) show *f;      // on the window thread
// Post() answers true only when the box was empty, so one wake-up is outstanding at most.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/common/picture.h"

namespace host {

// A picture and the retrace whose start showed it.
struct Frame : Picture {
  int64_t retrace = 0;
};

class FrameMailbox {
 public:
  FrameMailbox();

  // Producer side: the frame to fill next (owned by the producer until Post).
  Frame& back() { return *back_; }
  // Publishes back(), replacing a frame the consumer has not taken yet. True when the box was
  // empty: the consumer needs a wake-up.
  bool Post();

  // Consumer side: the newest frame posted since the last Take, or null. The frame stays valid
  // (and unchanged) until the next Take.
  const Frame* Take();
  // The frame the last successful Take returned, or null before the first.
  const Frame* current() const { return taken_any_ ? front_.get() : nullptr; }

  // Frames replaced before the consumer took them (only the producer changes it).
  int64_t replaced() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<Frame> back_;
  std::unique_ptr<Frame> middle_;  // guarded by mutex_
  std::unique_ptr<Frame> front_;
  bool middle_full_ = false;  // guarded by mutex_
  int64_t replaced_ = 0;      // guarded by mutex_
  bool taken_any_ = false;    // consumer only
};

}  // namespace host
