// Pictures from the machine's main line to the window thread: the newest wins.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/sdl/frame_mailbox.h"

namespace host {
namespace {

void Fill(Frame& f, int64_t n) {
  f.retrace = n;
  f.pixels.fill(static_cast<uint8_t>(n));
  f.dac.fill(pc::Rgb6{static_cast<uint8_t>(n & 63), 0, 0});
}

TEST(FrameMailbox, NewestPostedFrameWinsAndOneWakeUpIsOutstanding) {
  FrameMailbox box;
  EXPECT_EQ(box.Take(), nullptr);
  EXPECT_EQ(box.current(), nullptr);

  Fill(box.back(), 1);
  EXPECT_TRUE(box.Post());  // empty box: wake the window thread
  Fill(box.back(), 2);
  EXPECT_FALSE(box.Post());  // frame 1 is replaced; the wake-up is already on its way
  EXPECT_EQ(box.replaced(), 1);

  const Frame* f = box.Take();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->retrace, 2);
  EXPECT_EQ(f->pixels[63999], 2u);
  EXPECT_EQ(f->dac[255].red, 2u);
  EXPECT_EQ(box.current(), f);
  EXPECT_EQ(box.Take(), nullptr);  // nothing new
  EXPECT_EQ(box.current(), f);     // the shown frame stays

  Fill(box.back(), 3);
  EXPECT_TRUE(box.Post());
  Fill(box.back(), 4);  // being filled while the window thread holds frame 3
  EXPECT_EQ(box.Take()->retrace, 3);
  EXPECT_EQ(box.current()->pixels[0], 3);
}

TEST(FrameMailbox, EveryFrameTakenAcrossThreadsIsWholeAndNewer) {
  FrameMailbox box;
  constexpr int64_t kFrames = 3000;
  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;
  bool done = false;

  std::thread producer([&] {
    for (int64_t n = 1; n <= kFrames; ++n) {
      Fill(box.back(), n);
      if (box.Post()) {
        std::lock_guard lock(mutex);
        woken = true;
        wake.notify_one();
      }
    }
    std::lock_guard lock(mutex);
    done = true;
    wake.notify_one();
  });

  int64_t last = 0;
  int64_t taken = 0;
  for (;;) {
    bool finished;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return woken || done; });
      woken = false;
      finished = done;
    }
    while (const Frame* f = box.Take()) {
      ASSERT_GT(f->retrace, last);
      for (size_t i = 0; i < f->pixels.size(); i += 997) {
        ASSERT_EQ(f->pixels[i], static_cast<uint8_t>(f->retrace));
      }
      for (const pc::Rgb6& c : f->dac) ASSERT_EQ(c.red, f->retrace & 63);
      last = f->retrace;
      ++taken;
    }
    if (finished) break;
  }
  producer.join();
  EXPECT_EQ(last, kFrames);  // no wake-up was lost: the last frame arrived
  EXPECT_EQ(taken + box.replaced(), kFrames);
}

}  // namespace
}  // namespace host
