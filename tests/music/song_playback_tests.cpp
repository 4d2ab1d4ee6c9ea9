// The whole show on the headless host, listened to: the FM register log, the sound, and the
// machine without a card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/intro.h"
#include "host/headless/session.h"
#include "music/music_driver.h"
#include "support/fnv1a.h"
#include "support/intro_program.h"
#include "support/scoped_temp_dir.h"

namespace music {
namespace {

constexpr int64_t kShowFrames = 2100;  // 30 seconds at 70.086 frames a second
constexpr pc::Nanoseconds kDigestSpan = 30 * pc::kSecond;
// FNV-1a over (time, register, value) of every FM write in the first 30 seconds of the show.
// It changes with the song, the player or the machine's timing: update it deliberately.
constexpr uint64_t kGoldenFmDigest = 0xA5A451CD2F614B77;

struct Show {
  int code = -1;
  std::vector<pc::FmWrite> log;
  std::vector<int16_t> sound;
  std::vector<uint64_t> frames;  // digest of each picture shown
  bool timer_untouched = true;   // channel 0 and interrupt 1Ch as at power-on, throughout
  pc::Nanoseconds first_retrace = -1;
};

using testing_support::Fnv1a;
using testing_support::kFnvOffsetBasis;

uint64_t LogDigest(const std::vector<pc::FmWrite>& log, pc::Nanoseconds span) {
  uint64_t hash = kFnvOffsetBasis;
  for (const auto& w : log) {
    if (w.time >= span) break;
    uint8_t record[10];
    for (int i = 0; i < 8; ++i)
      record[i] = static_cast<uint8_t>(static_cast<uint64_t>(w.time) >> (8 * i));
    record[8] = w.reg;
    record[9] = w.value;
    hash = Fnv1a(record, sizeof record, hash);
  }
  return hash;
}

Show RunShow(bool card, int64_t frames) {
  pc::MachineConfig config;
  config.sound = card;
  host::HeadlessSession session(config);
  Show show;
  pc::Machine& machine = session.machine();
  machine.fm().set_logging(true);
  machine.runtime().set_output([](std::string_view) {});
  session.KeyDuringFrame(frames);
  session.on_audio() = [&](const int16_t* samples, size_t n) {
    show.sound.insert(show.sound.end(), samples, samples + n);
  };
  session.on_retrace = [&](int64_t, const pc::Vga& vga) {
    if (show.first_retrace < 0 && vga.mode() == 0x13) show.first_retrace = machine.clock().Now();
    show.frames.push_back(Fnv1a(vga.video_memory(), 64000));
    if (machine.pit().divisor() != 65536 ||
        machine.DosGetVector(kTickVector) != pc::Machine::kBiosIret) {
      show.timer_untouched = false;
    }
  };
  show.code = session.Run(testing_support::RunIntro);
  show.log = machine.fm().write_log();
  // Never reprogrammed, channel 0 still counts out on multiples of 65,536 from power-on.
  const pc::Nanoseconds next = machine.pit().NextCountOutAfter(machine.clock().Now());
  if (pc::Pit::TicksBy(next) % 65536 != 0 || machine.pit().divisor() != 65536 ||
      machine.DosGetVector(kTickVector) != pc::Machine::kBiosIret) {
    show.timer_untouched = false;
  }
  return show;
}

int Peak(const std::vector<int16_t>& sound) {
  int peak = 0;
  for (int16_t s : sound) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

class SongPlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { show_ = new Show(RunShow(true, kShowFrames)); }
  static void TearDownTestSuite() {
    delete show_;
    show_ = nullptr;
  }
  static Show* show_;
};
Show* SongPlaybackTest::show_ = nullptr;

TEST_F(SongPlaybackTest, FmRegisterLogOfTheFirst30SecondsMatchesItsDigest) {
  ASSERT_EQ(show_->code, 0);
  ASSERT_FALSE(show_->log.empty());
  ASSERT_GT(show_->log.back().time, kDigestSpan);
  const uint64_t digest = LogDigest(show_->log, kDigestSpan);
  char hex[19];
  std::snprintf(hex, sizeof hex, "0x%016llX", static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, kGoldenFmDigest) << "FM log digest over 30 s is " << hex;
}

TEST_F(SongPlaybackTest, MusicStartsBeforeTheFirstPictureAndStopsAfterTheFade) {
  ASSERT_FALSE(show_->log.empty());
  // The presence test, the player's set-up and the hook all come before the first picture.
  EXPECT_LT(show_->log.front().time, show_->first_retrace);
  // MusicStop left every channel keyed off.
  std::vector<int> last_b(9, -1);
  for (const auto& w : show_->log) {
    if (w.reg >= 0xB0 && w.reg <= 0xB8) last_b[static_cast<size_t>(w.reg - 0xB0)] = w.value;
  }
  for (size_t c = 0; c < 9; ++c) EXPECT_EQ(last_b[c] & 0x20, 0) << c;
}

TEST_F(SongPlaybackTest, SoundIsNeitherSilentNorClippedAndRunsWithThePictures) {
  const auto& sound = show_->sound;
  ASSERT_GE(sound.size(), static_cast<size_t>(30 * 48000));
  const std::vector<int16_t> first30(sound.begin(), sound.begin() + 30 * 48000);
  const int peak = Peak(first30);
  std::printf("[ sound    ] peak %d of 32767 over the first 30 s\n", peak);
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);
  // Loud somewhere in every second of the song.
  for (size_t second = 1; second < 30; ++second) {
    const std::vector<int16_t> slice(sound.begin() + static_cast<ptrdiff_t>(second * 48000),
                                     sound.begin() + static_cast<ptrdiff_t>((second + 1) * 48000));
    EXPECT_GT(Peak(slice), 1000) << "second " << second;
  }
}

TEST_F(SongPlaybackTest, EveryRunGivesTheSameSoundAndTheSameLog) {
  const Show again = RunShow(true, kShowFrames);
  EXPECT_EQ(again.log, show_->log);
  EXPECT_TRUE(again.sound == show_->sound);
}

TEST_F(SongPlaybackTest, HeadlessAudioFileHoldsTheSameSound) {
  namespace fs = std::filesystem;
  const testing_support::ScopedTempDir temp("velmora-audio");
  const fs::path wav = temp.path() / "show.wav";
  const std::string command = std::string(VELMORA_BINARY) + " --headless --frames " +
                              std::to_string(kShowFrames) + " --audio '" + wav.string() +
                              "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u);
  ASSERT_EQ(std::string(bytes.data() + 36, 4), "data");
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                      static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
  }
  // The same samples, but for the last 5 ms: the show ends with the chip at full level, and the
  // file fades that out to zero rather than end in a click.
  const auto& sound = show_->sound;
  ASSERT_EQ(samples.size(), sound.size());
  constexpr size_t kFade = 240;
  const size_t fade_from = sound.size() - kFade;
  EXPECT_TRUE(std::equal(sound.begin(), sound.end() - kFade, samples.begin()));
  const std::vector<int16_t> end(sound.end() - 480, sound.end());
  ASSERT_GT(Peak(end), 1000) << "the song still plays when the show ends";
  for (size_t i = fade_from; i < sound.size(); ++i) {
    const auto left = static_cast<int>(sound.size() - 1 - i);
    EXPECT_EQ(samples[i], sound[i] * left / static_cast<int>(kFade)) << i;
  }
  EXPECT_EQ(samples.back(), 0);
}

TEST(SongPlaybackNoCardTest, WithoutACardTheTimerIsNeverTouchedAndThePicturesAreTheSame) {
  const Show silent = RunShow(false, 300);
  const Show playing = RunShow(true, 300);
  EXPECT_EQ(silent.code, 0);
  EXPECT_TRUE(silent.timer_untouched);
  EXPECT_FALSE(playing.timer_untouched);
  EXPECT_TRUE(silent.log.empty());
  EXPECT_EQ(Peak(silent.sound), 0);
  EXPECT_EQ(silent.frames, playing.frames);
}

}  // namespace
}  // namespace music
