#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/headless/session.h"
#include "music/d00_fixture.h"
#include "music/music_driver.h"
#include "pc/opl_registers.h"

namespace music {
namespace {

constexpr pc::Nanoseconds kMillisecond = 1'000'000;

// A looping note on channel 0 that slides up every tick, so every tick from the channels' first
// row on (the fifth, at speed 32) changes a register. Before it, only the first tick writes (the
// frequency registers, never written since the reset): a write that changes nothing never
// reaches the chip.
std::vector<uint8_t> Fixture(uint8_t speed = 70) {
  return music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {0xD001, 0x0F30}},
                               {.channel = 3, .speed = 16, .pattern = {0x0734, 0x0700}}},
                              speed);
}

pc::MachineConfig WithCard(bool card) {
  pc::MachineConfig config;
  config.sound = card;
  return config;
}

// A machine on a virtual clock: time passes, the sound is rendered and the timer interrupts
// fire only when the test lets time pass.
class MusicDriverTest : public ::testing::Test {
 protected:
  explicit MusicDriverTest(bool card = true)
      : machine_(WithCard(card)), clock_(machine_), module_(Fixture()) {
    machine_.set_clock(&clock_);
    clock_.on_audio = [this](const int16_t* samples, size_t n) {
      sound_.insert(sound_.end(), samples, samples + n);
    };
    machine_.fm().set_logging(true);
    // A resident program already on the user tick, counting its calls.
    previous_ = machine_.ProgramAddress([this] { ++previous_calls_; });
    machine_.DosSetVector(kTickVector, previous_);
  }

  void Pass(pc::Nanoseconds span) { clock_.SleepUntil(clock_.Now() + span); }
  bool KeyedOn(int c) {
    const auto reg = pc::opl::OfChannel(pc::opl::kKeyOnBlock, static_cast<uint8_t>(c));
    return (machine_.fm().written(reg) & pc::opl::kKeyOn) != 0;
  }
  int PeakSince(size_t from) {
    int peak = 0;
    for (size_t i = from; i < sound_.size(); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(sound_[i])));
    return peak;
  }
  // The PC times at which bursts of FM writes begin: one per player tick that wrote anything.
  std::vector<pc::Nanoseconds> TickTimes() {
    std::vector<pc::Nanoseconds> starts;
    pc::Nanoseconds last = -kMillisecond * 100;
    for (const auto& w : machine_.fm().write_log()) {
      if (w.time - last > 5 * kMillisecond) starts.push_back(w.time);
      last = w.time;
    }
    return starts;
  }

  pc::Machine machine_;
  host::VirtualClock clock_;
  std::vector<uint8_t> module_;
  std::vector<int16_t> sound_;
  pc::FarPtr previous_;
  int previous_calls_ = 0;
};

class MusicDriverNoCardTest : public MusicDriverTest {
 protected:
  MusicDriverNoCardTest() : MusicDriverTest(false) {}
};

TEST_F(MusicDriverTest, SetTimerRateDividesTheInputClockBySpeed) {
  const struct {
    uint8_t speed;
    uint32_t divisor;
  } cases[] = {{19, 62798}, {50, 23863}, {70, 17045}, {255, 4679}};
  MusicDriver driver(machine_, module_);
  for (const auto& c : cases) {
    const auto module = Fixture(c.speed);
    driver.SetTimerRate(module.data());
    EXPECT_EQ(machine_.pit().divisor(), c.divisor) << int{c.speed};
    EXPECT_EQ(machine_.pit().mode(), pc::PitMode::kSquareWave) << int{c.speed};
  }
}

TEST_F(MusicDriverTest, WhilePlayingTheTimerRunsAtTheSongRateIntoMusicTick) {
  MusicDriver driver(machine_, module_);
  ASSERT_TRUE(driver.MusicDetect());
  machine_.fm().ClearLog();
  Pass(3 * kMillisecond);
  const pc::Nanoseconds started = clock_.Now();
  driver.MusicStart();
  EXPECT_EQ(machine_.pit().divisor(), 17045u);
  EXPECT_EQ(machine_.pit().mode(), pc::PitMode::kSquareWave);
  EXPECT_EQ(machine_.DosGetVector(kTickVector), driver.music_tick_address());
  EXPECT_EQ(driver.SavedTickVector, previous_);

  machine_.fm().ClearLog();
  const uint32_t bios_ticks = machine_.bios_tick_count();
  Pass(10 * pc::kSecond);
  // Every count-out ran one player tick, at its own moment on the PC clock: 70.0018 a second.
  const int64_t first_edge = pc::Pit::TicksBy(started) + 1;
  std::vector<pc::Nanoseconds> expected;
  for (int64_t n = 1;; ++n) {
    const pc::Nanoseconds count_out = pc::Pit::TimeOfTick(first_edge + n * 17045);
    // It fires once the sound up to the first sample at or after it is rendered.
    const int64_t sample = (count_out * 48000 + pc::kSecond - 1) / pc::kSecond;
    if (sample > machine_.audio_frames_rendered()) break;
    // The player's first write reaches the chip after the address write and its six waits.
    expected.push_back(count_out + 7 * pc::FmChip::kBusAccess);
  }
  EXPECT_EQ(expected.size(), 700u);
  EXPECT_EQ(machine_.bios_tick_count() - bios_ticks, expected.size());
  expected.erase(expected.begin() + 1,
                 expected.begin() + 4);  // the second to fourth change nothing
  EXPECT_EQ(TickTimes(), expected);
  EXPECT_EQ(previous_calls_, 0);  // the previous handler is never chained to
  EXPECT_GT(PeakSince(0), 1000);
}

TEST_F(MusicDriverTest, MusicStopPutsTheTimerAndTheVectorBackAndSilencesTheChip) {
  MusicDriver driver(machine_, module_);
  driver.MusicStart();
  Pass(2 * pc::kSecond);
  EXPECT_TRUE(KeyedOn(0));
  driver.MusicStop();
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
  EXPECT_EQ(machine_.pit().mode(), pc::PitMode::kSquareWave);
  EXPECT_EQ(machine_.DosGetVector(kTickVector), previous_);
  for (int c = 0; c < 9; ++c) EXPECT_FALSE(KeyedOn(c)) << c;

  machine_.fm().ClearLog();
  Pass(10 * kMillisecond);
  const size_t quiet_from = sound_.size();
  Pass(pc::kSecond);
  EXPECT_LT(PeakSince(quiet_from), 16 * pc::FmChip::kOutputGain / pc::FmChip::kGainUnit);
  EXPECT_TRUE(machine_.fm().write_log().empty());
  EXPECT_EQ(previous_calls_, 18);  // the resident program has its 18.2 Hz tick again
}

TEST_F(MusicDriverTest, ATickBetweenTheHookAndPlayWritesNothing) {
  MusicDriver driver(machine_, module_);
  // MusicStart's steps, with time passing after InstallTick.
  driver.player_kit().Call(PlayerKit::kInitialise, {.module = module_, .second_module = module_});
  driver.InstallTick();
  machine_.fm().ClearLog();
  const uint32_t bios_ticks = machine_.bios_tick_count();
  Pass(100 * kMillisecond);
  EXPECT_EQ(machine_.bios_tick_count() - bios_ticks, 7u);
  EXPECT_TRUE(machine_.fm().write_log().empty());
  driver.player_kit().Call(PlayerKit::kPlay, {.subsong = 0});
  machine_.fm().ClearLog();
  Pass(100 * kMillisecond);
  EXPECT_EQ(TickTimes().size(), 4u);  // the first tick, then the fifth on
}

TEST_F(MusicDriverTest, ExitProcedureRestoresEverythingWhenTheProgramDiesWhilePlaying) {
  machine_.runtime().set_output([](std::string_view) {});
  const int code = machine_.Run([&] {
    MusicDriver driver(machine_, module_);  // gone before the exit procedures run
    if (driver.MusicDetect()) driver.MusicStart();
    Pass(pc::kSecond);
    machine_.runtime().GetMem(machine_.runtime().heap_capacity() + 1);  // run-time error 203
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
  EXPECT_EQ(machine_.DosGetVector(kTickVector), previous_);
  for (int c = 0; c < 9; ++c) EXPECT_FALSE(KeyedOn(c)) << c;
  machine_.fm().ClearLog();
  Pass(pc::kSecond);
  EXPECT_TRUE(machine_.fm().write_log().empty());
}

TEST_F(MusicDriverTest, ExitProcedureDoesNothingAfterMusicStop) {
  const int code = machine_.Run([&] {
    MusicDriver driver(machine_, module_);
    driver.MusicStart();
    Pass(pc::kSecond);
    driver.MusicStop();
    machine_.DosSetVector(kTickVector, pc::Machine::kBiosIret);  // the program's own business
    machine_.fm().ClearLog();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(machine_.DosGetVector(kTickVector), pc::Machine::kBiosIret);
  EXPECT_TRUE(machine_.fm().write_log().empty());
}

TEST_F(MusicDriverNoCardTest, NoCardIsFoundAndNothingIsTouched) {
  MusicDriver driver(machine_, module_);
  EXPECT_FALSE(driver.MusicDetect());
  EXPECT_EQ(machine_.pit().divisor(), 65536u);
  EXPECT_EQ(machine_.DosGetVector(kTickVector), previous_);
  EXPECT_TRUE(machine_.fm().write_log().empty());
}

}  // namespace
}  // namespace music
