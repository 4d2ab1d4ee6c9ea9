// Our D00 player against AdPlug's: the same register writes, in the same order, on every tick,
// for the song and for small modules that use each part of the format; and what it does with
// modules that are broken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "music/adplug_oracle.h"
#include "music/d00_fixture.h"
#include "music/d00_player.h"
#include "music/song_module.h"

namespace music {
namespace {

using music_test::BuildModule;
using music_test::Instrument;
using music_test::ModuleSpec;
using music_test::PlayerRun;
using music_test::RunAdPlug;
using music_test::RunOurs;
using music_test::SameWrites;

constexpr uint16_t Note(int rows, int note) {
  return static_cast<uint16_t>((rows - 1) << 8 | note);
}
constexpr uint16_t Tie(int rows, int note) {
  return static_cast<uint16_t>((0x20 + rows - 1) << 8 | note);
}
constexpr uint16_t Fx(int fx, int op) { return static_cast<uint16_t>(fx << 12 | op); }

constexpr uint16_t kJump = 0xFFFF;
constexpr uint16_t kEnd = 0xFFFE;

// Additive, with key-scale bits on both levels, a fine tune and a hard restart at row clock 64.
constexpr Instrument kBell = {0xF4, 0x56, 0x45, 0x01, 0x02, 0xE3, 0x44, 0x8A,
                              0x02, 0x01, 0x01, 0x07, 0x40, 0x0F, 0x00, 0x00};
// FM, feedback, a large fine tune and a hard restart at row clock 96.
constexpr Instrument kBass = {0xA3, 0x27, 0xC8, 0x11, 0x03, 0xB2, 0x17, 0x51,
                              0x31, 0x00, 0x0E, 0xF0, 0x60, 0xF8, 0x00, 0x00};

int KeyOns(const PlayerRun& run) {
  int count = 0;
  for (const auto& tick : run.ticks) {
    for (const auto& w : tick) count += w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20) != 0;
  }
  return count;
}

struct OracleCase {
  std::string name;
  ModuleSpec layout;
  int subsong = 0;
};

std::vector<OracleCase> OracleCases() {
  std::vector<OracleCase> cases;
  const std::vector<Instrument> instruments = {music_test::kOrgan, kBell, kBass};
  const std::vector<music_test::SpfxEntry> no_spfx = {{0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}};

  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 1), Note(1, 0x30), Note(3, 0x32), Note(2, 0x00), Note(1, 0x34),
                   Note(2, 0x7E), Tie(2, 0x37), Note(1, 0x80), Note(1, 0xB0), Note(1, 0x3B),
                   Note(4, 0x5F), Note(1, 0x7F), Note(1, 0x7D), Note(1, 0x01)},
                  {Fx(0xC, 2), Note(1, 0x18), Tie(1, 0x1A), Note(1, 0x8C), Tie(3, 0x00),
                   Note(1, 0x20), Tie(2, 0x7E), Note(2, 0x21)}};
    m.subsongs = {{.tracks = {{0, 32, {0, kJump, 0}}, {3, 16, {1, kJump, 0}}}}};
    cases.push_back({"notes rests holds and ties", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 0), Note(1, 0x30), Note(1, 0x34)},
                  {Fx(0xC, 1), Note(1, 0x24), Note(1, 0xA4), Tie(1, 0x28)},
                  {Note(2, 0x3C)}};
    m.subsongs = {{.tracks = {
                       {0, 32, {0, 0x8005, 0, 1, 0x8103, 1, 2, kJump, 3}},
                       {1, 32, {1, 0, kEnd}},
                       {2, 24, {0, 0x9010, 1, kJump, 0}},
                       {4, 40, {0x9020, 2, kJump, 1}},
                       {5, 32, {0x800C, 0x8103, 1, kJump, 0}},
                       {6, 32, {0x8007, 2, 0, kJump, 1}},
                   }}};
    cases.push_back({"transposes jumps speed entries and track ends", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 0), Note(1, 0x30), Note(2, 0x37), Note(1, 0x00)}};
    const uint16_t speeds[9] = {1, 7, 16, 33, 100, 127, 128, 255, 0};
    m.subsongs.resize(1);
    for (uint8_t c = 0; c < 9; ++c) m.subsongs[0].tracks.push_back({c, speeds[c], {0, kJump, 0}});
    cases.push_back({"row speeds", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 0), Fx(7, 0x203), Note(4, 0x30), Fx(0xD, 4), Note(4, 0x32), Fx(0xE, 6),
                   Fx(7, 0xF10), Tie(4, 0x34), Note(4, 0x35), Fx(7, 0x1FF), Fx(0xD, 0xFFF),
                   Note(8, 0x36), Fx(0xE, 0x800), Note(8, 0x10)},
                  {Fx(0xC, 2), Fx(0xE, 0x40), Note(8, 0x00 + 3), Fx(7, 0x305), Tie(8, 0x05),
                   Fx(0xD, 0x7FF), Note(8, 0x7F)}};
    m.subsongs = {{.tracks = {{0, 16, {0, kJump, 0}}, {1, 32, {1, kJump, 0}}}}};
    cases.push_back({"vibrato and slides", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.subsongs.resize(1);
    m.subsongs[0].volumes = {0, 20, 63, 0x7F, 0x85, 40, 0, 0, 0};
    for (uint8_t c = 0; c < 6; ++c) {
      m.patterns.push_back({Fx(0xC, c % 3), Note(1, 0x30), Fx(9, 0), Note(1, 0x32), Fx(9, 0x20),
                            Note(1, 0x34), Fx(9, 0x3F), Note(1, 0x35), Fx(9, 0xFFF),
                            Note(1, 0x37)});
      m.subsongs[0].tracks.push_back({c, 32, {c, kJump, 0}});
    }
    cases.push_back({"levels and channel volumes", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {
        {Fx(0xC, 1), Note(1, 0x30), Note(1, 0x32), Fx(0xC, 2), Note(1, 0x34), Note(1, 0x7E),
         Fx(0xC, 0), Note(2, 0x35), Fx(0xC, 1), Tie(1, 0x37), Note(1, 0x30)},
        {Fx(0xC, 2), Note(1, 0x18), Note(1, 0x1F), Note(1, 0x13), Note(1, 0x00), Note(1, 0x18)}};
    m.subsongs = {{.tracks = {{0, 32, {0, kJump, 0}}, {8, 32, {1, kJump, 0}}}}};
    cases.push_back({"instrument fields hard restart and switches", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = {
        {0x01, 0x00, 12, 0x10, 1, 3, 0x01, 0x00},       // up an octave, then entry 1
        {0x02, 0x80, 0x30, 0xFF, 0xFE, 2, 0x02, 0x00},  // fixed pitch, level kept, falling
        {0x01, 0x00, 0xFB, 0x3F, 0, 0, 0xFF, 0xFF},     // a fifth down, the chain ends
        {0x00, 0x00, 0, 0xFF, 1, 1, 0x03, 0x00},        // repeats itself
        {0x01, 0x00, 0, 0x80, 0, 0, 0xFF, 0xFF},        // level past 63, the chain ends
    };
    m.patterns = {{Fx(0xC, 0), Fx(0xB, 0), Note(4, 0x30), Note(4, 0x32), Tie(2, 0x34), Fx(0xB, 3),
                   Note(4, 0x30), Fx(0xB, 4), Note(2, 0x30), Fx(9, 0x10), Note(2, 0xB0), Fx(0xC, 1),
                   Note(2, 0x30)}};
    m.subsongs.resize(1);
    m.subsongs[0].volumes = {0x70, 0, 0, 0, 0, 0, 0, 0, 0};
    m.subsongs[0].tracks = {{0, 32, {0, kJump, 0}}, {2, 20, {0, kJump, 0}}};
    cases.push_back({"SpFX chains", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 1), Note(1, 0x30), Fx(6, 2), Fx(4, 0x123), Fx(5, 0x123), Fx(8, 0x123),
                   Fx(0xA, 0x123), Fx(0xF, 0x123), Note(1, 0x32)}};
    m.subsongs = {{.tracks = {{0, 32, {0, kJump, 0}}}}};
    cases.push_back({"cut voice and effects without meaning here", m});
  }
  {
    // Where a note word ends and an effect word begins: count 3Fh is the longest tied note,
    // 40h and 41h are effect 4 with operands FFh and 100h (no meaning here, skipped).
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 1), Note(1, 0x30), Tie(32, 0x37), Fx(4, 0x0FF), Note(2, 0x32),
                   Fx(4, 0x100), Note(2, 0x34), Fx(4, 0x000), Tie(1, 0x35)}};
    m.subsongs = {{.tracks = {{0, 64, {0, kJump, 0}}}}};
    cases.push_back({"the note and effect boundary", m});
  }
  {
    ModuleSpec m;
    m.instruments = instruments;
    m.spfx = no_spfx;
    m.patterns = {{Fx(0xC, 0), Note(1, 0x30)}, {Fx(0xC, 1), Note(1, 0x3C), Note(1, 0x37)}};
    m.subsongs = {{.tracks = {{0, 32, {0, kJump, 0}}}},
                  {.tracks = {{1, 16, {1, kJump, 0}}, {7, 32, {0, 1, kJump, 0}}},
                   .volumes = {0, 10, 0, 0, 0, 0, 0, 30, 0}}};
    cases.push_back({"second subsong", m, 1});
  }
  return cases;
}

TEST(D00PlayerTest, SmallModulesWriteWhatAdPlugWritesOnEveryTick) {
  for (const OracleCase& c : OracleCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> module = BuildModule(c.layout);
    const PlayerRun adplug = RunAdPlug(module, c.subsong, 2000);
    ASSERT_TRUE(adplug.loaded);
    EXPECT_GT(KeyOns(adplug), 10) << "the case plays too little to judge";
    EXPECT_TRUE(SameWrites(RunOurs(module, c.subsong, 2000), adplug));
  }
}

TEST(D00PlayerTest, TheSongWritesWhatAdPlugWritesOverTwoLoops) {
  // Over four minutes: at least two loops of any song shorter than two minutes.
  constexpr int kTicks = 20'000;
  const PlayerRun adplug = RunAdPlug(SongModule, 0, kTicks);
  ASSERT_TRUE(adplug.loaded);
  EXPECT_TRUE(SameWrites(RunOurs(SongModule, 0, kTicks), adplug));
}

// Bad modules: ours never reads outside the module (the address sanitizer stage checks) and
// never hangs; it refuses the module, plays silence, or, where AdPlug's player copes safely,
// does what it does.
enum class Outcome {
  kRefused,
  kSilent,     // no key-on ever
  kAsAdPlug,   // AdPlug stays inside the module and ends: the same writes
  kNoVoicing,  // notes play, but no instrument, level or hard-restart register is written
};

struct BadCase {
  std::string name;
  std::vector<uint8_t> module;
  Outcome outcome;
  int subsong = 0;
};

std::vector<uint8_t> PlainModule(std::vector<std::vector<uint16_t>> patterns,
                                 std::vector<uint16_t> orders,
                                 std::vector<music_test::SpfxEntry> spfx = {
                                     {0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}}) {
  ModuleSpec m;
  m.instruments = {music_test::kOrgan, kBell};
  m.spfx = std::move(spfx);
  m.patterns = std::move(patterns);
  m.subsongs = {{.tracks = {{0, 32, std::move(orders)}}}};
  return BuildModule(m);
}

std::vector<BadCase> BadCases() {
  using music_test::GetWord;
  using music_test::PutWord;
  const std::vector<std::vector<uint16_t>> tune = {{Fx(0xC, 1), Note(1, 0x30), Note(1, 0x34)}};
  const std::vector<uint8_t> good = PlainModule(tune, {0, kJump, 0});
  const auto size = static_cast<uint16_t>(good.size());
  const auto with_word = [](std::vector<uint8_t> m, size_t at, uint16_t word) {
    PutWord(m, at, word);
    return m;
  };
  const size_t track = GetWord(good, GetWord(good, music::d00::kSubsongTableAt));
  const size_t sequences = GetWord(good, music::d00::kSequenceTableAt);
  std::vector<BadCase> cases = {
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 100),
       Outcome::kRefused},
      {"not a D00 signature", with_word(good, 0, 0x4B4A), Outcome::kRefused},
      {"version 3", with_word(good, 6, 0x0300), Outcome::kRefused},
      {"no subsongs", with_word(good, 8, 0x0046), Outcome::kRefused},
      {"instrument table past the end",
       with_word(good, music::d00::kInstrumentTableAt, static_cast<uint16_t>(size + 1)),
       Outcome::kRefused},
      {"sequence table past the end",
       with_word(good, music::d00::kSequenceTableAt, static_cast<uint16_t>(size + 1)),
       Outcome::kRefused},
      {"information text past the end",
       with_word(good, music::d00::kInfoTextAt, static_cast<uint16_t>(size + 1)),
       Outcome::kRefused},
      {"SpFX table at the end", with_word(good, music::d00::kSpfxTableAt, size), Outcome::kRefused},
      {"subsong table past the end", with_word(good, music::d00::kSubsongTableAt, 0xFFF0),
       Outcome::kAsAdPlug},
      {"subsong out of range", good, Outcome::kSilent, 1},
      {"track past the end",
       with_word(good, GetWord(good, music::d00::kSubsongTableAt), static_cast<uint16_t>(size - 2)),
       Outcome::kAsAdPlug},
      {"pattern past the end", with_word(good, sequences, static_cast<uint16_t>(size - 1)),
       Outcome::kAsAdPlug},
      {"pattern number past the sequence table", PlainModule(tune, {7, kJump, 0}),
       Outcome::kAsAdPlug},
      {"jump past the end of the order list", PlainModule(tune, {0, kJump, 0x7000}),
       Outcome::kAsAdPlug},
      {"transpose as the last order word", with_word(good, track + 4, 0x8003), Outcome::kAsAdPlug},
      {"SpFX entry out of range", PlainModule({{Fx(0xB, 0x0FF), Note(1, 0x30)}}, {0, kJump, 0}),
       Outcome::kAsAdPlug},
      {"SpFX chain running out of the table",
       PlainModule({{Fx(0xC, 0), Fx(0xB, 0), Note(4, 0x30)}}, {0, kJump, 0},
                   {{0, 0, 0, 0x10, 1, 0, 0x40, 0x00}}),
       Outcome::kAsAdPlug},
      // AdPlug's player reads the hard-restart bytes of an instrument past the module's end.
      {"instrument number past the table",
       PlainModule({{Fx(0xC, 0x0FF), Note(1, 0x30), Note(1, 0x32)}}, {0, kJump, 0}),
       Outcome::kNoVoicing},
      // ... and the modulator level of an SpFX instrument past the end.
      {"SpFX instrument past the table",
       PlainModule({{Fx(0xB, 0), Note(2, 0x30)}}, {0, kJump, 0},
                   {{0xFF, 0x00, 0, 0xFF, 0, 0, 0xFF, 0xFF}}),
       Outcome::kNoVoicing},
      // AdPlug's player never returns from a row of these: it goes round the order list for
      // ever looking for an event.
      {"order list jumping to itself", PlainModule(tune, {kJump, 0}), Outcome::kSilent},
      {"order list of empty patterns", PlainModule({{}}, {0, 0, kJump, 0}), Outcome::kSilent},
      {"order list of patterns without events",
       PlainModule({{Fx(0xC, 1), Fx(9, 0x10)}, {Fx(7, 0x101)}}, {0, 1, kJump, 0}),
       Outcome::kSilent},
  };
  {
    // A pattern without its end mark, running to the end of the module.
    std::vector<uint8_t> m = PlainModule(tune, {0, kJump, 0});
    m.resize(m.size() - 4);
    PutWord(m, music::d00::kInfoTextAt, static_cast<uint16_t>(m.size()));
    cases.push_back({"pattern without an end mark", m, Outcome::kAsAdPlug});
  }
  {
    // An order list without an end, running into the instruments.
    std::vector<uint8_t> m = PlainModule(tune, {0, 0, 0});
    cases.push_back({"order list without an end", m, Outcome::kAsAdPlug});
  }
  return cases;
}

TEST(D00PlayerTest, BadModulesAreRefusedOrPlayedSafely) {
  constexpr int kTicks = 1000;
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    const PlayerRun ours = RunOurs(c.module, c.subsong, kTicks);
    switch (c.outcome) {
      case Outcome::kRefused:
        EXPECT_FALSE(ours.loaded);
        EXPECT_TRUE(ours.ticks.size() == 1 && ours.ticks[0].empty()) << "a refusal writes nothing";
        break;
      case Outcome::kSilent:
        ASSERT_TRUE(ours.loaded);
        EXPECT_EQ(KeyOns(ours), 0);
        break;
      case Outcome::kAsAdPlug:
        EXPECT_TRUE(SameWrites(ours, RunAdPlug(c.module, c.subsong, kTicks)));
        break;
      case Outcome::kNoVoicing:
        ASSERT_TRUE(ours.loaded);
        EXPECT_GT(KeyOns(ours), 0);
        for (size_t t = 2; t < ours.ticks.size(); ++t) {
          for (const auto& w : ours.ticks[t]) {
            EXPECT_TRUE(w.reg >= 0xA0 && w.reg <= 0xB8) << "tick " << t << " register " << w.reg;
          }
        }
        break;
    }
  }
}

// A pattern of 65,536 events that never end a row, without an end mark: the 16-bit event index
// goes round it. Each Update() must still return (AdPlug's player never does); the channel falls
// silent as at an end-of-track mark. Played in a child process, so that a player that loops for
// ever fails the test instead of holding up the suite.
TEST(D00PlayerTest, APatternOf65536EventsWithoutARowsEndReturnsFromEveryUpdate) {
  std::vector<uint8_t> module =
      PlainModule({std::vector<uint16_t>(65536, Fx(5, 0))}, {0, kJump, 0});
  module.resize(module.size() - 4);  // the end mark and the empty information text
  music_test::PutWord(module, music::d00::kInfoTextAt, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const PlayerRun ours = RunOurs(module, 0, 100);
    _exit(ours.loaded && KeyOns(ours) == 0 ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  for (int waited_ms = 0; done == 0 && waited_ms < 60'000; waited_ms += 10) {
    done = waitpid(child, &status, WNOHANG);
    if (done == 0) usleep(10'000);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "an Update() did not return within a minute";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not taken, or a key-on";
}

// Ours refuses what is not version 4; AdPlug's takes versions 2 and 3 as well.
TEST(D00PlayerTest, OnlyVersion4IsTaken) {
  for (const uint8_t version : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{5}}) {
    ModuleSpec m;
    m.version = version;
    m.instruments = {music_test::kOrgan};
    m.spfx = {{0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}};
    m.patterns = {{Note(1, 0x30)}};
    m.subsongs = {{.tracks = {{0, 32, {0, kJump, 0}}}}};
    EXPECT_FALSE(RunOurs(BuildModule(m), 0, 10).loaded) << int{version};
  }
}

// The historic player scales levels in floating point; ours in integers, equal everywhere.
TEST(D00PlayerTest, LevelScalingEqualsTheFloatingPointFormula) {
  for (int level = 0; level < 256; ++level) {
    for (int attenuation = 0; attenuation < 128; ++attenuation) {
      const int expected = static_cast<int>(63 - ((63 - level) / 63.0) * (63 - attenuation));
      ASSERT_EQ(D00ScaleLevel(static_cast<uint8_t>(level), static_cast<uint8_t>(attenuation)),
                expected)
          << "level " << level << " attenuation " << attenuation;
    }
  }
}

}  // namespace
}  // namespace music
