#include <adplug/d00.h>
#include <adplug/nemuopl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/song_compiler.h"
#include "host/headless/session.h"
#include "music/adplug_oracle.h"
#include "music/music_driver.h"
#include "music/song_module.h"
#include "pc/opl_registers.h"
#include "support/scoped_temp_dir.h"

namespace music {
namespace {

constexpr int kTicksPerSecond = 70;
constexpr size_t kChannels = 9;

uint16_t WordAt(size_t at) {
  return static_cast<uint16_t>(SongModule.at(at) | SongModule.at(at + 1) << 8);
}

uint16_t SubsongTable() { return WordAt(107); }
uint16_t SequenceTable() { return WordAt(109); }
uint16_t TrackOffset(size_t channel) { return WordAt(SubsongTable() + 2 * channel); }

// Rows of a pattern as the player counts them: every note, rest or hold event takes
// 1 + (count & 1Fh) rows; effect words (count 40h and up) take none.
int PatternRows(uint16_t pattern) {
  int rows = 0;
  for (size_t at = WordAt(SequenceTable() + 2u * pattern); WordAt(at) != 0xFFFF; at += 2) {
    int count = WordAt(at) >> 8;
    if (count < 0x40) rows += 1 + (count & 0x1F);
  }
  return rows;
}

// A channel's order list: its pattern numbers, transposes skipped, up to the final jump, and
// the first of them the jump goes back to.
struct OrderList {
  std::vector<uint16_t> patterns;
  size_t loop_start = 0;
};

OrderList Orders(size_t channel) {
  OrderList list;
  const size_t first = TrackOffset(channel) + 2u;  // entries count from the word after the speed
  size_t at = first;
  for (; WordAt(at) != 0xFFFF; at += 2) {
    if (WordAt(at) < 0x8000) list.patterns.push_back(WordAt(at));
  }
  // A jump to a transpose entry goes on with the pattern after it.
  for (size_t e = first; e < first + 2u * WordAt(at + 2); e += 2) {
    if (WordAt(e) < 0x8000) ++list.loop_start;
  }
  return list;
}

// Ticks of a channel's order list from pattern `from` to its end: a row every 128 / speed ticks.
int PassTicks(size_t channel, size_t from) {
  const std::vector<uint16_t> patterns = Orders(channel).patterns;
  int rows = 0;
  for (size_t i = from; i < patterns.size(); ++i) rows += PatternRows(patterns[i]);
  return rows * 128 / WordAt(TrackOffset(channel));
}
// The first pass, with the introduction, and each pass after the jump back.
int FirstPassTicks(size_t channel) { return PassTicks(channel, 0); }
int LoopTicks(size_t channel) { return PassTicks(channel, Orders(channel).loop_start); }

size_t FirstUsedChannel() {
  size_t channel = 0;
  while (channel + 1 < kChannels && TrackOffset(channel) == 0) ++channel;
  return channel;
}

int SongFirstPassTicks() { return FirstPassTicks(FirstUsedChannel()); }
int SongLoopTicks() { return LoopTicks(FirstUsedChannel()); }
// Two passes through the song: the introduction plays once.
int SongTwoPassTicks() { return SongFirstPassTicks() + SongLoopTicks(); }

// An OPL that keeps the register writes of each tick.
class RecordingOpl : public Copl {
 public:
  struct Write {
    int reg;
    int value;
    bool operator==(const Write&) const = default;
  };

  void write(int reg, int value) override { ticks_.back().push_back({reg, value}); }
  void init() override {}
  void StartTick() { ticks_.emplace_back(); }
  const std::vector<Write>& Tick(size_t tick) const { return ticks_.at(tick); }

  // Channels whose key-on bit was set (0 to 1) during ticks [from, to).
  std::array<int, kChannels> KeyOns(size_t from, size_t to) const {
    std::array<int, kChannels> key_ons{};
    std::array<bool, kChannels> keyed{};
    for (size_t t = 0; t < to; ++t) {
      for (const Write& w : ticks_[t]) {
        if (w.reg < 0xB0 || w.reg > 0xB8) continue;
        auto channel = static_cast<size_t>(w.reg - 0xB0);
        bool on = (w.value & 0x20) != 0;
        if (on && !keyed[channel] && t >= from) ++key_ons[channel];
        keyed[channel] = on;
      }
    }
    return key_ons;
  }

 private:
  std::vector<std::vector<Write>> ticks_{1};  // tick 0: what load and rewind write
};

std::unique_ptr<Cd00Player> LoadSong(Copl& opl) {
  auto player = std::make_unique<Cd00Player>(&opl);
  music_test::MemoryProvider provider(SongModule);
  if (!player->load("velmora.d00", provider)) return nullptr;
  return player;
}

TEST(SongModuleTest, IsTheCompiledSongSource) {
  std::ifstream in(VELMORA_SOURCE_DIR "/src/music/song/velmora.song", std::ios::binary);
  ASSERT_TRUE(in) << "cannot read velmora.song";
  std::ostringstream source;
  source << in.rdbuf();
  std::vector<uint8_t> compiled = content::CompileSong(source.str());
  EXPECT_EQ(compiled, std::vector<uint8_t>(SongModule.begin(), SongModule.end()))
      << "song_module.inc is stale: run compile_song src/music/song/velmora.song "
         "src/music/song_module.inc and set kSongModuleBytes to "
      << compiled.size();
}

TEST(SongModuleTest, HeaderIsAVersion4ModuleAt70Ticks) {
  const std::array<uint8_t, 11> head = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66, 0, 4, 70, 1, 0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), SongModule.begin()));
  EXPECT_EQ(std::string(SongModule.begin() + 11, SongModule.begin() + 43),
            "Velmora Intro                   ");
  EXPECT_EQ(std::string(SongModule.begin() + 43, SongModule.begin() + 75),
            "Nyx                             ");
  EXPECT_TRUE(std::all_of(SongModule.begin() + 75, SongModule.begin() + 107,
                          [](uint8_t b) { return b == 0; }));
  for (size_t field = 107; field < 117; field += 2) {
    EXPECT_GE(WordAt(field), 119) << field;
    EXPECT_LT(WordAt(field), SongModule.size()) << field;
  }
  EXPECT_EQ(WordAt(117), 0xFFFF);
  // The info text is empty: its end mark is the module's last two bytes.
  EXPECT_EQ(WordAt(113), SongModule.size() - 2);
  EXPECT_EQ(WordAt(SongModule.size() - 2), 0xFFFF);
}

// The two-bar introduction plays once: every channel jumps back to the bar after it.
TEST(SongModuleTest, FiveChannelsLoopPastTheIntroductionInStepForOver40Seconds) {
  constexpr int kBarTicks = 16 * 8;  // 16 rows of 8 ticks
  std::vector<size_t> used;
  for (size_t c = 0; c < kChannels; ++c) {
    if (TrackOffset(c) != 0) used.push_back(c);
  }
  ASSERT_EQ(used.size(), 5u);
  const int loop_ticks = SongLoopTicks();
  for (size_t c : used) {
    EXPECT_EQ(FirstPassTicks(c) - LoopTicks(c), 2 * kBarTicks) << "channel " << c;
    EXPECT_EQ(LoopTicks(c), loop_ticks) << "channel " << c;
  }
  EXPECT_GE(loop_ticks, 40 * kTicksPerSecond);
}

// The OPL2 colours each instrument is built from. Absolute and quarter sines repeat every half
// period, so on a carrier they would play an octave up: they belong on modulators.
TEST(SongModuleTest, EveryInstrumentHasTheWaveformsFeedbackAndRestartItIsMeantFor) {
  struct Case {
    const char* name;
    uint8_t carrier_wave, modulator_wave, feedback;
    bool hard_restart;  // its notes are one row long
  };
  const Case cases[] = {
      {"bass", 0, 1, 5, false},     // a sine body under a half-sine modulator's bite
      {"bass_run", 0, 1, 5, true},  // the same for the running sixteenths
      {"kick", 0, 2, 0, false},     // a pure sine; the absolute sine only knocks
      {"snare", 1, 0, 7, false},    // a burst of feedback noise over a half-sine crack
      {"hat", 0, 0, 5, false},      // a cluster of partials from a feedback-rich modulator
      {"arp", 0, 2, 3, true},       // absolute-sine brightness, sixteenths
      {"lead", 1, 1, 4, false},     // half sines: the reedy lead
  };
  const size_t instruments = WordAt(111);
  ASSERT_EQ((WordAt(113) - instruments) / 16, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const size_t at = instruments + 16 * i;
    EXPECT_EQ(SongModule[at + 4], c.carrier_wave) << c.name;
    EXPECT_EQ(SongModule[at + 9], c.modulator_wave) << c.name;
    EXPECT_EQ(SongModule[at + 10] >> 1 & 7, c.feedback) << c.name;
    EXPECT_EQ(SongModule[at + 12] != 0, c.hard_restart) << c.name;
    if (c.hard_restart) {
      // Sustain level 0 and the fastest release, on a carrier without the sustain bit: the old
      // note is silent before the new one starts.
      EXPECT_EQ(SongModule[at + 13], 0x0F) << c.name;
      EXPECT_EQ(SongModule[at + 3] & 0x20, 0) << c.name;
    }
  }

  // Our player lets the chip use them: waveform select on before the first waveform is written.
  const music_test::PlayerRun run = music_test::RunOurs(SongModule, 0, SongFirstPassTicks());
  ASSERT_TRUE(run.loaded);
  bool select_on = false;
  std::set<int> modulator_waves, carrier_waves;
  for (size_t t = 0; t < run.ticks.size(); ++t) {
    for (const auto& w : run.ticks[t]) {
      if (w.reg == 0x01) select_on = (w.value & 0x20) != 0;
      if (w.reg < 0xE0 || w.reg > 0xF5) continue;
      EXPECT_TRUE(select_on) << "waveform written with waveform select off, tick " << t;
      (((w.reg - 0xE0) % 8) >= 3 ? carrier_waves : modulator_waves).insert(w.value);
    }
  }
  EXPECT_EQ(modulator_waves, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(carrier_waves, (std::set<int>{0, 1}));
}

// A hard restart silences the sounding note on the last tick of its row: on the next tick that
// channel must start a new note or rest, never let the silenced note go on as if held.
TEST(SongModuleTest, HardRestartsComeOnlyBeforeANewNoteOrARest) {
  const music_test::PlayerRun run = music_test::RunOurs(SongModule, 0, SongTwoPassTicks());
  ASSERT_TRUE(run.loaded);
  std::array<int, kChannels> restarts{};
  for (size_t t = 2; t + 1 < run.ticks.size(); ++t) {
    for (size_t c = 0; c < kChannels; ++c) {
      const auto channel = static_cast<uint8_t>(c);
      const auto restart =
          music_test::ChipWrite{pc::opl::Carrier(pc::opl::kSustainRelease, channel), 0x0F};
      const auto& tick = run.ticks[t];
      if (std::find(tick.begin(), tick.end(), restart) == tick.end()) continue;
      ++restarts[c];
      // A new note keys the channel off first (B0h = 0); a rest writes B0h without the key bit.
      bool keyed_off = false;
      for (const auto& w : run.ticks[t + 1]) {
        keyed_off |= w.reg == pc::opl::OfChannel(pc::opl::kKeyOnBlock, channel) &&
                     (w.value & pc::opl::kKeyOn) == 0;
      }
      EXPECT_TRUE(keyed_off) << "channel " << c << ": a note goes on after its restart, tick " << t;
    }
  }
  // Before every sixteenth of the running bass (four bars a pass) and of the arpeggio (every
  // row; the first and last rows of the span have no restart inside it); nothing else restarts.
  EXPECT_EQ(restarts[0], 2 * 4 * 16);
  EXPECT_EQ(restarts[3], SongTwoPassTicks() / 8 - 2);
  for (size_t c : {1u, 2u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(restarts[c], 0) << "channel " << c;
}

TEST(SongModuleTest, AdPlugLoadsItFromMemory) {
  RecordingOpl opl;
  std::unique_ptr<Cd00Player> player = LoadSong(opl);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->gettitle(), "Velmora Intro");
  EXPECT_EQ(player->getauthor(), "Nyx");
  EXPECT_EQ(player->gettype(), "EdLib packed (version 4)");
  EXPECT_EQ(player->getsubsongs(), 1u);
  EXPECT_EQ(player->getrefresh(), 70.0f);
}

TEST(SongModuleTest, AdPlugPlaysItForTenMinutesRepeatingEveryLoop) {
  RecordingOpl opl;
  std::unique_ptr<Cd00Player> player = LoadSong(opl);
  ASSERT_NE(player, nullptr);
  player->rewind(0);
  constexpr size_t kTicks = 10 * 60 * kTicksPerSecond;
  for (size_t t = 1; t <= kTicks; ++t) {
    opl.StartTick();
    player->update();
  }

  // Every used channel still starts notes in the last ten seconds; the others never play.
  std::array<int, kChannels> key_ons = opl.KeyOns(kTicks - 10 * kTicksPerSecond, kTicks + 1);
  for (size_t c = 0; c < kChannels; ++c) {
    if (TrackOffset(c) != 0) {
      EXPECT_GT(key_ons[c], 0) << "channel " << c;
    } else {
      EXPECT_EQ(opl.KeyOns(0, kTicks + 1)[c], 0) << "channel " << c;
    }
  }

  // Once the song has passed its loop point, the chip sees the same writes on every pass.
  const auto first = static_cast<size_t>(SongFirstPassTicks());
  const auto loop = static_cast<size_t>(SongLoopTicks());
  ASSERT_LE(first + 8 * loop, kTicks);
  for (size_t t = first; t < first + loop; ++t) {
    ASSERT_EQ(opl.Tick(t), opl.Tick(t + loop)) << "tick " << t;
    ASSERT_EQ(opl.Tick(t), opl.Tick(t + 6 * loop)) << "tick " << t;
  }
}

// One pass through the Nuked OPL3 core (OPL2 mode) at the chip's own rate.
TEST(SongModuleTest, SoundsWithoutClippingOrSilence) {
  constexpr int kRate = 49716;
  CNemuopl opl(kRate);
  std::unique_ptr<Cd00Player> player = LoadSong(opl);
  ASSERT_NE(player, nullptr);
  player->rewind(0);
  const int ticks = SongFirstPassTicks();
  std::vector<short> frames;
  int peak = 0;
  double sum_squares = 0;
  int64_t samples = 0;
  for (int t = 0; t < ticks; ++t) {
    player->update();
    const int from = t * kRate / kTicksPerSecond;
    const int count = (t + 1) * kRate / kTicksPerSecond - from;
    frames.assign(2 * static_cast<size_t>(count), 0);  // stereo frames
    opl.update(frames.data(), count);
    for (size_t i = 0; i < frames.size(); i += 2) {
      peak = std::max(peak, std::abs(static_cast<int>(frames[i])));
      sum_squares += static_cast<double>(frames[i]) * frames[i];
      ++samples;
    }
  }
  // Headroom in the core; the card's output stage brings the level up.
  const double rms = std::sqrt(sum_squares / static_cast<double>(samples));
  EXPECT_LT(peak, 0.9 * 32768);
  EXPECT_GT(peak, 0.2 * 32768);
  EXPECT_GT(rms, 0.03 * 32768);
}

// Two whole passes of the song, as every output takes it from the machine: its loudest moment
// near -1 dBFS and not one sample at the limits.
TEST(SongLevelTest, TwoLoopsPeakNearMinusOneDbfsWithNoClippedSample) {
  pc::Machine machine;
  host::VirtualClock clock(machine);
  machine.set_clock(&clock);
  int peak = 0;
  int64_t at_limit = 0;
  clock.on_audio = [&](const int16_t* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      peak = std::max(peak, std::abs(int{samples[i]}));
      at_limit += samples[i] == 32767 || samples[i] == -32768;
    }
  };
  MusicDriver driver(machine);
  ASSERT_TRUE(driver.MusicDetect());
  driver.MusicStart();
  // A tick every 17,045 timer clocks.
  const pc::Nanoseconds two_loops = SongTwoPassTicks() * 17045 * pc::kSecond / kTimerInputHz;
  clock.SleepUntil(two_loops + pc::kSecond / 10);
  driver.MusicStop();
  const double dbfs = 20 * std::log10(peak / 32768.0);
  std::printf("[ level    ] peak %d of 32767 (%.2f dBFS) over two loops\n", peak, dbfs);
  EXPECT_LE(dbfs, -0.5);
  EXPECT_GE(dbfs, -1.5);
  EXPECT_EQ(at_limit, 0);
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

uint32_t LittleEndian(const std::vector<char>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

// Debian's command-line player, writing one pass of the song to a WAV file.
TEST(SongModuleTest, AdplayRendersItToSound) {
  const std::string adplay = FindOnPath("adplay");
  if (adplay.empty()) GTEST_SKIP() << "adplay is not installed";
  const testing_support::ScopedTempDir temp("velmora-song");
  const std::filesystem::path& dir = temp.path();
  const std::filesystem::path module = dir / "velmora.d00";
  const std::filesystem::path wav = dir / "velmora.wav";
  {
    std::ofstream out(module, std::ios::binary);
    out.write(reinterpret_cast<const char*>(SongModule.data()),
              static_cast<std::streamsize>(SongModule.size()));
  }
  const std::string command = "'" + adplay + "' -O disk -d '" + wav.string() + "' -o -q '" +
                              module.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u);
  ASSERT_EQ(std::string(bytes.data(), 4), "RIFF");
  ASSERT_EQ(std::string(bytes.data() + 8, 4), "WAVE");
  uint32_t channels = 0, rate = 0, bits = 0;
  size_t data_at = 0, data_bytes = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const uint32_t size = LittleEndian(bytes, at + 4, 4);
    if (id == "fmt ") {
      channels = LittleEndian(bytes, at + 10, 2);
      rate = LittleEndian(bytes, at + 12, 4);
      bits = LittleEndian(bytes, at + 22, 2);
    } else if (id == "data") {
      data_at = at + 8;
      data_bytes = std::min<size_t>(size, bytes.size() - data_at);
      break;
    }
    at += 8 + size + (size & 1);
  }
  ASSERT_EQ(bits, 16u);
  ASSERT_GT(channels, 0u);
  ASSERT_GT(rate, 0u);
  int peak = 0;
  for (size_t at = data_at; at + 1 < data_at + data_bytes; at += 2) {
    peak = std::max(peak, std::abs(static_cast<int16_t>(LittleEndian(bytes, at, 2))));
  }
  EXPECT_GT(peak, 0.1 * 32768) << "adplay wrote silence";
  // With --once adplay stops when every channel has jumped back: the first pass of the song.
  const double seconds = static_cast<double>(data_bytes) / (2.0 * channels * rate);
  EXPECT_NEAR(seconds, SongFirstPassTicks() / static_cast<double>(kTicksPerSecond), 0.5);
}

}  // namespace
}  // namespace music
