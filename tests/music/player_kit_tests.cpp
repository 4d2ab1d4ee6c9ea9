/*
 * Drives PlayerKit's entry points (presence test, initialise, play, tick and stop) through
 * PlayerKit::Call against a simulated PC, and checks what reaches the FM chip's registers and its
 * rendered audio. The PlayerKitTest fixture builds a Machine with or without a card and logs every
 * FM write. Its helpers read back the last value written to a channel's key-on register and the
 * peak of rendered samples. Most tests keep the order the kit needs: kInitialise with one or two
 * modules, kPlay with a subsong, then repeated kTick calls, sometimes ending with kStop. Other
 * tests build their own Machine to move the card's base port or remove the card, or wrap the PC in
 * GateWatch, which counts FM port accesses made while no Cli is outstanding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "music/d00_fixture.h"
#include "music/player_kit.h"
#include "music/song_module.h"
#include "pc/machine.h"
#include "pc/opl_registers.h"
#include "support/still_clock.h"

namespace music {
namespace {

namespace opl = pc::opl;

using testing_support::StillClock;

// The sound flag decides whether a card answers on the bus; with false, the presence test returns
// 0.
pc::MachineConfig WithCard(bool card) {
  pc::MachineConfig config;
  config.sound = card;
  return config;
}

// Note C of block 4 (F-number 340) and E of block 4 (F-number 432), held for 16 rows.
constexpr uint16_t kNoteC4 = 0x0F30;
constexpr uint16_t kNoteE4 = 0x0F34;

class PlayerKitTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so machine_ exists before kit_ takes it; the card is
  // present unless a derived fixture passes false.
  explicit PlayerKitTest(bool card = true) : machine_(WithCard(card)), kit_(machine_) {
    machine_.set_clock(&clock_);
    // With logging on from construction, write_log holds every write the kit makes, including
    // those of the presence test.
    machine_.fm().set_logging(true);
  }

  pc::FmChip& fm() { return machine_.fm(); }
  // Reads back the last value written to the channel's B0h-range register, so it tells what the
  // kit asked for, not whether the chip's envelope is still sounding.
  bool KeyedOn(int channel) {
    return (fm().written(opl::OfChannel(opl::kKeyOnBlock, static_cast<uint8_t>(channel))) &
            opl::kKeyOn) != 0;
  }
  // Ticks until channel 0 is keyed on; the number of ticks taken (0: never within the limit).
  int TickUntilKeyOn(int limit) {
    // The check comes after each tick, so a channel already keyed on before the call gives 1
    // rather than 0.
    for (int n = 1; n <= limit; ++n) {
      kit_.Call(PlayerKit::kTick);
      if (KeyedOn(0)) return n;
    }
    return 0;
  }
  // Renders the given number of frames and returns the largest magnitude; the absolute value is
  // taken in int so a sample of -32768 counts as 32768.
  int Peak(size_t frames) {
    std::vector<int16_t> out(frames);
    machine_.RenderAudio(out.data(), out.size());
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }

  StillClock clock_;
  pc::Machine machine_;
  PlayerKit kit_;
};

TEST_F(PlayerKitTest, PresenceTestFindsTheCardAndLeavesItsTimersQuiet) {
  EXPECT_EQ(kit_.Call(PlayerKit::kPresenceTest), 1);
  EXPECT_EQ(machine_.In8(machine_.FmBasePort()), 0x06);  // timers stopped, flags cleared
  std::set<uint8_t> touched;
  for (const auto& w : fm().write_log()) touched.insert(w.reg);
  // The presence test may write only the OPL2 timer registers, 02h and 04h, and touch no voice
  // register.
  EXPECT_EQ(touched, (std::set<uint8_t>{0x02, 0x04}));
}

// The kit asks the PC where the card is: moved to a Sound Blaster's FM ports, the song's
// register writes are the same, and nothing answers at the AdLib's.
TEST(PlayerKitBaseTest, FindsAndPlaysTheCardAtTheBaseThePcNames) {
  std::vector<pc::FmWrite> logs[2];
  // A default config names the AdLib's base, so the second run is the only one with the card
  // moved.
  const uint16_t adlib = pc::MachineConfig{}.fm_base;
  const uint16_t bases[2] = {adlib, 0x228};
  for (int n = 0; n < 2; ++n) {
    StillClock clock;
    pc::MachineConfig config;
    config.fm_base = bases[n];
    pc::Machine machine(config);
    machine.set_clock(&clock);
    machine.fm().set_logging(true);
    PlayerKit kit(machine);
    ASSERT_EQ(kit.Call(PlayerKit::kPresenceTest), 1) << bases[n];
    ASSERT_EQ(kit.Call(PlayerKit::kInitialise, {.module = SongModule, .second_module = SongModule}),
              1);
    ASSERT_EQ(kit.Call(PlayerKit::kPlay, {.subsong = 0}), 1);
    for (int tick = 0; tick < 100; ++tick) kit.Call(PlayerKit::kTick);
    logs[n] = machine.fm().write_log();
    if (bases[n] != adlib) {
      // With the card moved, a read at the AdLib's base must give FFh because nothing there
      // answers.
      EXPECT_EQ(machine.In8(adlib), 0xFF);
    }
  }
  EXPECT_GT(logs[0].size(), 100u);
  // The logs hold register and value but no port, so equal logs mean the kit sent the same writes
  // wherever the card sits.
  EXPECT_EQ(logs[1], logs[0]);
}

TEST(PlayerKitNoCardTest, PresenceTestFailsOnAnEmptyBus) {
  StillClock clock;
  pc::Machine machine(WithCard(false));
  machine.set_clock(&clock);
  PlayerKit kit(machine);
  EXPECT_EQ(kit.Call(PlayerKit::kPresenceTest), 0);
}

TEST_F(PlayerKitTest, InitialiseSilencesTheChipAndATickBeforePlayWritesNothing) {
  const auto module = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {kNoteC4}}});
  EXPECT_EQ(kit_.Call(PlayerKit::kInitialise, {.module = module, .second_module = module}), 1);
  EXPECT_EQ(fm().written(0x01), 0x20);  // waveform select on
  EXPECT_EQ(fm().written(0xBD), 0x00);  // melodic mode
  for (uint8_t c = 0; c < opl::kChannels; ++c) {
    EXPECT_FALSE(KeyedOn(c)) << int{c};
    // FFh in the sustain/release register sets the quietest sustain level and the fastest release
    // on both operators, so anything still sounding dies away at once.
    EXPECT_EQ(fm().written(opl::Modulator(opl::kSustainRelease, c)), 0xFF) << int{c};
    EXPECT_EQ(fm().written(opl::Carrier(opl::kSustainRelease, c)), 0xFF) << int{c};
  }
  fm().ClearLog();
  // Without kPlay there is no song to advance, so ticks must leave the chip alone.
  for (int i = 0; i < 100; ++i) kit_.Call(PlayerKit::kTick);
  EXPECT_TRUE(fm().write_log().empty());
}

TEST_F(PlayerKitTest, PlayStartsTheSongOnTheFollowingTicks) {
  const auto module = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {kNoteC4}}});
  kit_.Call(PlayerKit::kInitialise, {.module = module, .second_module = module});
  EXPECT_EQ(kit_.Call(PlayerKit::kPlay, {.subsong = 0}), 1);
  EXPECT_FALSE(KeyedOn(0));
  // At speed 32 the row clock first passes 7Fh on the fifth tick.
  EXPECT_EQ(TickUntilKeyOn(10), 5);
  EXPECT_EQ(fm().written(0xA0), 0x54);  // F-number 340 = 154h
  EXPECT_EQ(fm().written(0xB0), 0x31);  // key on, block 4, F-number bits 8-9
  EXPECT_GT(Peak(4800), 1000);
}

TEST_F(PlayerKitTest, StopKeysOffAllNineChannelsAndTheChipFallsSilent) {
  std::vector<music_test::FixtureChannel> channels;
  for (uint8_t c = 0; c < 9; ++c) {
    // Each channel gets its own note, 0F24h plus the channel number, so all nine are keyed on
    // together.
    channels.push_back({.channel = c, .speed = 32, .pattern = {static_cast<uint16_t>(0x0F24 + c)}});
  }
  const auto module = music_test::BuildD00(channels);
  kit_.Call(PlayerKit::kInitialise, {.module = module, .second_module = module});
  kit_.Call(PlayerKit::kPlay, {.subsong = 0});
  // Eight ticks run past the fifth, the tick on which speed 32 first keys notes on.
  for (int i = 0; i < 8; ++i) kit_.Call(PlayerKit::kTick);
  for (int c = 0; c < 9; ++c) EXPECT_TRUE(KeyedOn(c)) << c;
  EXPECT_GT(Peak(4800), 1000);

  kit_.Call(PlayerKit::kStop);
  for (int c = 0; c < 9; ++c) EXPECT_FALSE(KeyedOn(c)) << c;
  // These frames are rendered and thrown away so the release tail doesn't count against the
  // silence check that follows.
  Peak(480);  // the release
  EXPECT_LT(Peak(4800),
            16 * pc::FmChip::kOutputGain / pc::FmChip::kGainUnit);  // the core's floor, amplified
  fm().ClearLog();
  // After kStop, ticks must neither restart the song nor write anything.
  for (int i = 0; i < 100; ++i) kit_.Call(PlayerKit::kTick);
  EXPECT_TRUE(fm().write_log().empty());
}

TEST_F(PlayerKitTest, SubsongsOfTheSecondModuleAreNumberedAfterTheFirst) {
  const auto first = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {kNoteC4}}});
  const auto second = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {kNoteE4}}});
  struct Case {
    std::span<const uint8_t> second_module;
    uint16_t subsong;
    uint16_t answer;
    uint8_t a0;  // F-number low byte once keyed on
  };
  const Case cases[] = {
      {second, 0, 1, 0x54},  // the first module's only subsong: C
      {second, 1, 1, 0xB0},  // the second module's: E, F-number 432 = 1B0h
      {second, 2, 0, 0},     // no such subsong
      {first, 1, 1, 0x54},   // the same module twice
  };
  for (const auto& c : cases) {
    // Initialising again before each case also keys every channel off, so TickUntilKeyOn cannot
    // see the previous case's note.
    kit_.Call(PlayerKit::kInitialise, {.module = first, .second_module = c.second_module});
    EXPECT_EQ(kit_.Call(PlayerKit::kPlay, {.subsong = c.subsong}), c.answer) << c.subsong;
    const int ticks = TickUntilKeyOn(10);
    // When kPlay refuses the subsong, ten ticks must key nothing on.
    if (c.answer == 0) {
      EXPECT_EQ(ticks, 0) << c.subsong;
    } else {
      EXPECT_EQ(ticks, 5) << c.subsong;
      EXPECT_EQ(fm().written(0xA0), c.a0) << c.subsong;
    }
  }
}

TEST_F(PlayerKitTest, InitialiseRejectsWhatIsNotAVersion4Module) {
  auto module = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {kNoteC4}}});
  // Overwriting the header's first byte is enough for initialise to refuse the module.
  module[0] = 'X';
  EXPECT_EQ(kit_.Call(PlayerKit::kInitialise, {.module = module, .second_module = module}), 0);
  // A failed initialise leaves nothing to play, so kPlay refuses too and a tick writes nothing.
  EXPECT_EQ(kit_.Call(PlayerKit::kPlay, {.subsong = 0}), 0);
  fm().ClearLog();
  kit_.Call(PlayerKit::kTick);
  EXPECT_TRUE(fm().write_log().empty());
}

TEST_F(PlayerKitTest, TheSongStillPlaysAfterTenMinutes) {
  kit_.Call(PlayerKit::kInitialise, {.module = SongModule, .second_module = SongModule});
  kit_.Call(PlayerKit::kPlay, {.subsong = 0});
  fm().set_logging(false);
  // 70 ticks a second for 600 seconds; logging is off so ten minutes of writes are not kept.
  for (int tick = 0; tick < 70 * 600; ++tick) kit_.Call(PlayerKit::kTick);
  // Over the next ten seconds, new notes start on several channels.
  fm().ClearLog();
  fm().set_logging(true);
  // Seeded with each channel's current B0h-range value, so a note already held when logging
  // restarts is not counted as a new key-on.
  std::array<uint8_t, 9> last_b{};
  for (int c = 0; c < 9; ++c)
    last_b[static_cast<size_t>(c)] = fm().written(static_cast<uint8_t>(0xB0 + c));
  for (int tick = 0; tick < 700; ++tick) kit_.Call(PlayerKit::kTick);
  std::array<int, 9> key_ons{};
  for (const auto& w : fm().write_log()) {
    if (w.reg < 0xB0 || w.reg > 0xB8) continue;
    const size_t c = static_cast<size_t>(w.reg - 0xB0);
    // A key-on counts only when bit 20h goes from clear to set, not when a held note's register is
    // written again.
    if ((w.value & 0x20) != 0 && (last_b[c] & 0x20) == 0) ++key_ons[c];
    last_b[c] = w.value;
  }
  // A channel counts as playing if it started at least five notes in the 700 ticks.
  const auto playing = std::count_if(key_ons.begin(), key_ons.end(), [](int n) { return n >= 5; });
  EXPECT_GE(playing, 3);
  EXPECT_GT(Peak(48000), 1000);
}

// The PC seen through a count of the interrupt gate: every access to the FM chip's ports must
// come with the gate held, or the timer interrupt (the audio thread in a window) could tick the
// song between a register's index and its data.
class GateWatch final : public pc::Pc {
 public:
  // Holds a reference to the machine, which must outlive the watch, and passes every call on to
  // it.
  explicit GateWatch(pc::Machine& machine) : machine_(machine) {}

  uint8_t In8(uint16_t port) override {
    Check(port);
    return machine_.In8(port);
  }
  void Out8(uint16_t port, uint8_t value) override {
    Check(port);
    machine_.Out8(port, value);
  }
  uint8_t In8Repeated(uint16_t port, uint16_t count) override {
    Check(port);
    return machine_.In8Repeated(port, count);
  }
  void OutWithWaits(std::span<const pc::PortWrite> writes, uint16_t wait_port) override {
    for (const pc::PortWrite& write : writes) Check(write.port);
    machine_.OutWithWaits(writes, wait_port);
  }
  // Cli and Sti raise and lower a nesting depth, so accesses inside nested holds still count as
  // gated.
  void Cli() override {
    ++depth_;
    machine_.Cli();
  }
  void Sti() override {
    --depth_;
    machine_.Sti();
  }
  void Idle() override { machine_.Idle(); }
  uint16_t FmBasePort() override { return machine_.FmBasePort(); }
  void BiosSetVideoMode(uint16_t ax) override { machine_.BiosSetVideoMode(ax); }
  bool BiosKeystrokeWaiting() override { return machine_.BiosKeystrokeWaiting(); }
  uint16_t BiosReadKeyExtended() override { return machine_.BiosReadKeyExtended(); }
  pc::FarPtr DosGetVector(uint8_t number) override { return machine_.DosGetVector(number); }
  void DosSetVector(uint8_t number, pc::FarPtr handler) override {
    machine_.DosSetVector(number, handler);
  }
  pc::FarPtr ProgramAddress(pc::Routine routine, void* context) override {
    return machine_.ProgramAddress(routine, context);
  }
  uint8_t* VideoMemory() override { return machine_.VideoMemory(); }
  pc::RuntimeServices& runtime() override { return machine_.runtime(); }

  int fm_accesses() const { return fm_accesses_; }
  int ungated() const { return ungated_; }

 private:
  // The subtraction is done in int, so a port below the base gives a negative difference and never
  // matches an FM offset.
  void Check(uint16_t port) {
    if (port - machine_.FmBasePort() != opl::kAddressOffset &&
        port - machine_.FmBasePort() != opl::kDataOffset) {
      return;
    }
    ++fm_accesses_;
    // A depth of zero or below means no Cli is outstanding, including after an unmatched Sti.
    if (depth_ <= 0) ++ungated_;
  }

  pc::Machine& machine_;
  int depth_ = 0;
  int fm_accesses_ = 0;
  int ungated_ = 0;
};

TEST(PlayerKitGateTest, EveryOperationReachesTheChipWithTheGateHeld) {
  StillClock clock;
  pc::Machine machine;
  machine.set_clock(&clock);
  GateWatch watch(machine);
  // The kit sees only the watch, so every port access and gate change passes through Check and the
  // depth count.
  PlayerKit kit(watch);
  ASSERT_EQ(kit.Call(PlayerKit::kPresenceTest), 1);
  ASSERT_EQ(kit.Call(PlayerKit::kInitialise, {.module = SongModule, .second_module = SongModule}),
            1);
  ASSERT_EQ(kit.Call(PlayerKit::kPlay, {.subsong = 0}), 1);
  for (int tick = 0; tick < 200; ++tick) kit.Call(PlayerKit::kTick);
  kit.Call(PlayerKit::kStop);
  // More than 100 FM accesses ensure that the zero ungated count below means something.
  EXPECT_GT(watch.fm_accesses(), 100);
  EXPECT_EQ(watch.ungated(), 0);
}

}  // namespace
}  // namespace music
