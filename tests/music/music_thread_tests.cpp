// The window host's arrangement: an audio thread pulls sound (and with it the timer interrupts)
// while the main line starts and stops the music. Run under -fsanitize=thread as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "music/d00_fixture.h"
#include "music/music_driver.h"
#include "pc/machine.h"

namespace music {
namespace {

// PC time as far as the audio thread has rendered, as a wall clock would follow the sound
// device. The main line's sleeps wait for the audio thread, never for real time.
class AudioClock : public pc::Clock {
 public:
  pc::Nanoseconds Now() override { return now_.load(); }
  void SleepUntil(pc::Nanoseconds t) override {
    while (now_.load() < t) std::this_thread::yield();
  }
  void Set(pc::Nanoseconds t) { now_.store(t); }

 private:
  std::atomic<pc::Nanoseconds> now_{0};
};

TEST(MusicThreadTest, StartAndStopWhileTheAudioThreadRendersAndTicks) {
  const auto module =
      music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {0x0330, 0x0300}},
                            {.channel = 1, .speed = 64, .pattern = {0x0137, 0x0100}}});
  pc::Machine machine;
  AudioClock clock;
  machine.set_clock(&clock);
  std::atomic<bool> done{false};
  std::atomic<int> peak{0};
  std::thread audio([&] {
    std::vector<int16_t> buffer(256);
    while (!done.load()) {
      machine.RenderAudio(buffer.data(), buffer.size());
      for (int16_t s : buffer) peak.store(std::max(peak.load(), std::abs(static_cast<int>(s))));
      clock.Set(machine.audio_time());
    }
  });

  MusicDriver driver(machine, module);
  ASSERT_TRUE(driver.MusicDetect());
  for (int round = 0; round < 3; ++round) {
    const uint32_t ticks = machine.bios_tick_count();
    driver.MusicStart();
    clock.SleepUntil(clock.Now() + pc::kSecond / 2);
    driver.MusicStop();
    EXPECT_GE(machine.bios_tick_count() - ticks, 30u) << round;
    EXPECT_EQ(machine.DosGetVector(kTickVector), pc::Machine::kBiosIret);
  }
  done.store(true);
  audio.join();
  EXPECT_EQ(machine.pit().divisor(), 65536u);
  EXPECT_GT(peak.load(), 1000);
}

}  // namespace
}  // namespace music
