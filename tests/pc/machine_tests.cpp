/*
 * Drives a Machine with a clock that only moves when the test tells it, and checks where its timer
 * interrupts fall. InterruptTest programs timer channel 0 through ports 0x43 and 0x40 and hooks
 * int 1Ch with a routine that notes the PC time and the audio frames rendered. Render then pulls
 * sound in chunks, and the interrupts fire as the sound up to their sample is rendered. The tests
 * cover the vector table, count-out times, independence from chunk size and buffer, reprogramming,
 * and the InterruptsOff gate.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

// A main-line clock that moves only when told to.
class StillClock : public Clock {
 public:
  // Time is atomic because the gate test renders on a second thread.
  Nanoseconds Now() override { return now_.load(); }
  // Returns at once and never moves time back: a test jumps straight to t.
  void SleepUntil(Nanoseconds t) override {
    if (t > now_.load()) now_.store(t);
  }

 private:
  std::atomic<Nanoseconds> now_{0};
};

// Defaulted equality lets whole vectors of calls be compared at once.
struct TickCall {
  Nanoseconds now;
  int64_t frame;
  friend bool operator==(const TickCall&, const TickCall&) = default;
};

class InterruptTest : public ::testing::Test {
 protected:
  InterruptTest() { machine_.set_clock(&clock_); }

  void ProgramChannel0(uint16_t divisor) {
    // Control word 0x36, then the count's low and high bytes: 17045 goes out as 0x95 then 0x42,
    // square-wave mode.
    machine_.Out8(0x43, 0x36);
    machine_.Out8(0x40, static_cast<uint8_t>(divisor & 0xFF));
    machine_.Out8(0x40, static_cast<uint8_t>(divisor >> 8));
  }

  // Hooks int 1Ch with a routine that notes PC time and the sample it falls on.
  void HookRecorder() {
    machine_.DosSetVector(0x1C, machine_.ProgramAddress([this] {
      calls_.push_back({machine_.Now(), machine_.audio_frames_rendered()});
    }));
  }

  // The last chunk may be short: 48000 frames in chunks of 4096 make eleven full chunks and one of
  // 2944. A null buffer renders with no sound written.
  void Render(int64_t frames, size_t chunk, bool with_sound = true) {
    std::vector<int16_t> buffer(chunk);
    while (frames > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(frames, static_cast<int64_t>(chunk)));
      machine_.RenderAudio(with_sound ? buffer.data() : nullptr, n);
      frames -= static_cast<int64_t>(n);
    }
  }

  StillClock clock_;
  Machine machine_;
  std::vector<TickCall> calls_;
};

// The first sample at or after PC time t, at 48 kHz. Its interrupt has fired once the sound
// up to that sample is rendered.
int64_t SampleAtOrAfter(Nanoseconds t) { return (t * 48000 + kSecond - 1) / kSecond; }

TEST_F(InterruptTest, VectorTableStartsAtTheBiosAndKeepsWhatIsSet) {
  // Before any DosSetVector, a vector reads as kBiosIret.
  EXPECT_EQ(machine_.DosGetVector(0x1C), Machine::kBiosIret);
  EXPECT_EQ(machine_.DosGetVector(0x08), Machine::kBiosIret);
  const FarPtr a = machine_.ProgramAddress([] {});
  const FarPtr b = machine_.ProgramAddress([] {});
  EXPECT_EQ(a.segment, Machine::kProgramCodeSegment);
  EXPECT_EQ(b.segment, Machine::kProgramCodeSegment);
  // Each ProgramAddress call gives its own address in the program's code segment.
  EXPECT_NE(a, b);
  machine_.DosSetVector(0x1C, a);
  EXPECT_EQ(machine_.DosGetVector(0x1C), a);
  // Setting 1Ch leaves the neighbouring vector 1Bh as it was.
  EXPECT_EQ(machine_.DosGetVector(0x1B), Machine::kBiosIret);
  machine_.DosSetVector(0x1C, Machine::kBiosIret);
  EXPECT_EQ(machine_.DosGetVector(0x1C), Machine::kBiosIret);
}

TEST_F(InterruptTest, EveryCountOutRaisesInt1CAtItsSample) {
  ProgramChannel0(17045);  // at PC time 0: counting starts on edge 1
  HookRecorder();
  Render(48000, 4096);

  std::vector<TickCall> expected;
  for (int64_t n = 1;; ++n) {
    // Count-out n falls on edge 1 + n × 17045. The loop stops at the first count-out whose sample
    // lies past frame 48000, the last one rendered.
    const Nanoseconds count_out = Pit::TimeOfTick(1 + n * 17045);
    if (SampleAtOrAfter(count_out) > 48000) break;
    expected.push_back({count_out, SampleAtOrAfter(count_out)});
  }
  ASSERT_EQ(expected.size(), 70u);  // 70.0018 a second
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(machine_.bios_tick_count(), 70u);
  // 48000 frames at 48 kHz bring audio time to exactly one second.
  EXPECT_EQ(machine_.audio_time(), kSecond);
}

TEST_F(InterruptTest, WhereInterruptsFallDoesNotDependOnHowTheSoundIsPulled) {
  ProgramChannel0(1193);  // about 1 kHz, so chunks often end near a count-out
  HookRecorder();
  Render(24000, 24000);
  const std::vector<TickCall> reference = calls_;
  ASSERT_GT(reference.size(), 400u);
  // Each case builds a new machine with the same program and pulls sound in chunks of 1, 7 or 480
  // frames, with and without a buffer. It must record the same calls as one pull of 24000 frames.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{480}}) {
    for (bool with_sound : {true, false}) {
      StillClock clock;
      Machine machine;
      machine.set_clock(&clock);
      std::vector<TickCall> calls;
      machine.Out8(0x43, 0x36);
      machine.Out8(0x40, 1193 & 0xFF);
      machine.Out8(0x40, 1193 >> 8);
      machine.DosSetVector(0x1C, machine.ProgramAddress([&] {
        calls.push_back({machine.Now(), machine.audio_frames_rendered()});
      }));
      std::vector<int16_t> buffer(chunk);
      for (int64_t done = 0; done < 24000; done += static_cast<int64_t>(chunk)) {
        machine.RenderAudio(with_sound ? buffer.data() : nullptr, chunk);
      }
      EXPECT_EQ(calls, reference) << "chunk " << chunk << " sound " << with_sound;
    }
  }
}

TEST_F(InterruptTest, ReprogrammingTheTimerStartsAFreshCount) {
  HookRecorder();
  Render(24000, 4096);  // half a second at the power-on rate: 9 count-outs
  EXPECT_EQ(calls_.size(), 9u);
  // Before any programming, the first count-out falls on edge 65536.
  EXPECT_EQ(calls_.front().now, Pit::TimeOfTick(65536));
  calls_.clear();
  // Main-line time moves to half a second, so the port writes below are stamped there.
  clock_.SleepUntil(kSecond / 2);
  ProgramChannel0(17045);
  Render(2400, 4096);
  ASSERT_FALSE(calls_.empty());
  // The new count starts on the edge after the write, not where the old count stood: TicksBy(½ s)
  // + 1 + 17045.
  EXPECT_EQ(calls_.front().now, Pit::TimeOfTick(Pit::TicksBy(kSecond / 2) + 1 + 17045));
}

TEST_F(InterruptTest, NoInterruptWhileTheMainLineHoldsTheGate) {
  ProgramChannel0(1193);
  HookRecorder();
  std::atomic<bool> rendering{false};
  std::thread audio;
  {
    // While cli lives, the audio thread cannot get past the gate: no tick is counted and no frame
    // is rendered.
    InterruptsOff cli(machine_);
    audio = std::thread([&] {
      rendering.store(true);
      Render(4800, 480);
    });
    while (!rendering.load()) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_EQ(machine_.bios_tick_count(), 0u);
    EXPECT_EQ(machine_.audio_frames_rendered(), 0);
  }
  // Leaving the scope opens the gate, and the render runs through all 4800 frames.
  audio.join();
  uint32_t expected = 0;
  while (SampleAtOrAfter(Pit::TimeOfTick(1 + (expected + 1) * 1193)) <= 4800) ++expected;
  EXPECT_EQ(machine_.bios_tick_count(), expected);
  EXPECT_EQ(calls_.size(), expected);
}

}  // namespace
}  // namespace pc
