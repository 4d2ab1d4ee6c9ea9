// The sound device pulling the machine's audio: the timer interrupts fire on SDL's audio thread
// under the interrupt gate while the main line runs. SDL's disk driver stands in for a sound
// card and writes what the device would play to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/common/png_writer.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/wall_clock.h"
#include "pc/opl_registers.h"
#include "support/scoped_env.h"
#include "support/scoped_temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;

void WriteFm(pc::Machine& m, uint8_t reg, uint8_t value) {
  m.Out8(static_cast<uint16_t>(m.FmBasePort() + pc::opl::kAddressOffset), reg);
  m.Out8(static_cast<uint16_t>(m.FmBasePort() + pc::opl::kDataOffset), value);
}

TEST(AudioOutput, DevicePullsSoundAndFiresTheTimerUnderTheGate) {
  const testing_support::ScopedTempDir temp("velmora-disk");
  const fs::path file = temp.path() / "sound.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.string());

  pc::Machine machine;  // with its sound card
  WallClock clock;
  machine.set_clock(&clock);
  int64_t ticks = 0;  // guarded by the gate: the handler runs with it held
  machine.DosSetVector(0x1C, machine.ProgramAddress([&] { ++ticks; }));
  // Timer channel 0 at 1,000 Hz.
  constexpr uint16_t kDivisor = 1193;
  machine.Out8(0x43, 0x36);
  machine.Out8(0x40, kDivisor & 0xFF);
  machine.Out8(0x40, kDivisor >> 8);

  AudioOutput audio;
  ASSERT_TRUE(audio.Open(48000)) << audio.error();
  EXPECT_EQ(audio.driver(), "disk");
  EXPECT_EQ(audio.buffer_frames(), AudioOutput::kBufferFrames);
  clock.Restart();
  audio.Start(machine);

  // A 440 Hz tone on channel 1 while the interrupts come.
  WriteFm(machine, 0x20, 0x01);
  WriteFm(machine, 0x23, 0x01);
  WriteFm(machine, 0x40, 0x3F);
  WriteFm(machine, 0x43, 0x00);
  WriteFm(machine, 0x60, 0xF0);
  WriteFm(machine, 0x63, 0xF0);
  WriteFm(machine, 0x80, 0x00);
  WriteFm(machine, 0x83, 0x00);
  WriteFm(machine, 0xA0, 0x41);
  WriteFm(machine, 0xB0, 0x32);
  int64_t seen = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen < 200 && std::chrono::steady_clock::now() < give_up) {
    {
      pc::InterruptsOff cli(machine);
      seen = ticks;  // a handler cannot run in the middle of this
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  audio.Close();  // the audio thread is done after this

  EXPECT_GE(seen, 200);
  EXPECT_GT(audio.callbacks(), 0);
  EXPECT_EQ(static_cast<uint32_t>(ticks), machine.bios_tick_count());
  // Every count-out up to the last sample rendered fired, and no other.
  const int64_t rendered = machine.audio_frames_rendered();
  const pc::Nanoseconds period = pc::MulDiv(kDivisor, pc::kSecond, 1'193'182);
  const int64_t expected = pc::MulDiv(rendered, pc::kSecond, 48000) / period;
  EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(expected), 1.0);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(file.string(), bytes));
  fs::remove(file);
  ASSERT_GE(bytes.size(), static_cast<size_t>(rendered) * 2);
  int peak = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, &bytes[i], 2);  // the device's native 16-bit samples
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  EXPECT_GT(peak, 1000) << "the tone is not in what the device played";
}

TEST(AudioOutput, AtTheEndTheSoundFadesToZeroInsteadOfStoppingAtFullLevel) {
  const testing_support::ScopedTempDir temp("velmora-disk-end");
  const fs::path file = temp.path() / "sound.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
  pc::Machine machine;
  WallClock clock;
  machine.set_clock(&clock);
  AudioOutput audio;
  ASSERT_TRUE(audio.Open(48000)) << audio.error();
  clock.Restart();
  audio.Start(machine);
  // A steady 440 Hz tone, sounding until the end.
  for (const auto& [reg, value] : {std::pair{0x20, 0x21},
                                   {0x23, 0x21},
                                   {0x40, 0x3F},
                                   {0x43, 0x00},
                                   {0x60, 0xF0},
                                   {0x63, 0xF0},
                                   {0x80, 0x00},
                                   {0x83, 0x00},
                                   {0xA0, 0x41},
                                   {0xB0, 0x32}}) {
    WriteFm(machine, static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (machine.audio_frames_rendered() < 48000 / 5 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  audio.EndSound();
  audio.Close();

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(file.string(), bytes));
  fs::remove(file);
  std::vector<int16_t> played(bytes.size() / 2);
  std::memcpy(played.data(), bytes.data(), played.size() * 2);
  size_t end = played.size();  // silence from here on
  while (end > 0 && played[end - 1] == 0) --end;
  const size_t hold = 240;  // 5 ms
  // The fade went out in a buffer of its own, the rest of it silence.
  ASSERT_GE(played.size() - end, static_cast<size_t>(audio.buffer_frames()) - hold);
  ASSERT_GT(end, hold + 4800);
  int level = 0;  // of the tone in the 100 ms before the fade
  for (size_t i = end - hold - 4800; i < end - hold; ++i)
    level = std::max(level, std::abs(int{played[i]}));
  ASSERT_GT(level, 1000) << "the tone stopped before the fade";
  for (size_t k = 0; k < hold; ++k) {
    const int sample = std::abs(int{played[end - hold + k]});
    EXPECT_LE(sample, level * static_cast<int>(hold - k) / static_cast<int>(hold) + level / 40)
        << "at " << k << " of the fade";
  }
}

TEST(AudioOutput, NoDeviceIsAnErrorNotACrash) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  AudioOutput audio;
  EXPECT_FALSE(audio.Open(48000));
  EXPECT_FALSE(audio.error().empty());
  EXPECT_FALSE(audio.open());
}

}  // namespace
}  // namespace host
