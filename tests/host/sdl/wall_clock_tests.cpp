// The window's PC clock: paced by the wall, standing still between sleeps.
#include <gtest/gtest.h>

#include <thread>

#include "host/sdl/wall_clock.h"
#include "pc/vga.h"

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(WallClock, StandsStillBetweenSleepsAndWakesExactlyAtTheTime) {
  WallClock clock;
  EXPECT_EQ(clock.Now(), 0);
  std::this_thread::sleep_for(2ms);
  EXPECT_EQ(clock.Now(), 0);  // work takes no PC time
  EXPECT_GE(clock.WallNow(), 2'000'000);

  // Sleeping to a retrace edge shows the retrace bit set, however late the thread woke.
  const pc::Nanoseconds edge = pc::Vga::RetraceStart(0);
  clock.SleepUntil(edge);
  EXPECT_EQ(clock.Now(), edge);
  EXPECT_GE(clock.WallNow(), edge);
  EXPECT_TRUE(pc::Vga::InRetrace(clock.Now()));
  clock.SleepUntil(edge - 1);  // the past: nothing happens
  EXPECT_EQ(clock.Now(), edge);
}

TEST(WallClock, CatchesUpWhenBehindAndJumpsWhenFarBehind) {
  WallClock clock;
  std::this_thread::sleep_for(20ms);
  clock.SleepUntil(1'000'000);  // 19 ms late: the main line catches up, no time is skipped
  EXPECT_EQ(clock.Now(), 1'000'000);

  std::this_thread::sleep_for(std::chrono::nanoseconds(WallClock::kMostBehind) + 20ms);
  clock.SleepUntil(2'000'000);  // far behind: to the wall time
  EXPECT_GE(clock.Now(), WallClock::kMostBehind);
  EXPECT_LE(clock.Now(), clock.WallNow());
}

TEST(WallClock, WithoutASoundDeviceSleepsFireTheTimerInterrupts) {
  pc::MachineConfig config;
  config.sound = false;
  pc::Machine machine(config);
  WallClock clock;
  machine.set_clock(&clock);
  clock.DriveInterrupts(&machine);
  clock.Restart();
  // The BIOS timer at its standard rate counts out every 65,536 / 1,193,182 s (54.9 ms).
  clock.SleepUntil(120'000'000);
  EXPECT_EQ(machine.audio_frames_rendered(), 120 * 48);
  EXPECT_EQ(machine.bios_tick_count(), 2u);
}

}  // namespace
}  // namespace host
