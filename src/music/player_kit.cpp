#include "music/player_kit.h"

#include "pc/opl_registers.h"

namespace music {

namespace {

// Timer 1 at preset FFh overflows within 80 us; these reads, after the write that starts it,
// take well over that even on a fast bus.
constexpr uint16_t kReadsForTimer = 100;

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.data() == b.data() && a.size() == b.size();
}

}  // namespace

PlayerKit::PlayerKit(pc::Pc& pc) : machine_(pc), opl_(pc), first_(opl_), second_(opl_) {}

uint16_t PlayerKit::Call(uint16_t operation, const Args& args) {
  pc::InterruptsOff cli(machine_);
  switch (operation) {
    case kInitialise:
      return Initialise(args);
    case kStop:
      return Stop();
    case kPlay:
      return Play(args.subsong);
    case kTick:
      return Tick();
    case kPresenceTest:
      return PresenceTest();
    default:
      return 0;
  }
}

uint16_t PlayerKit::Initialise(const Args& args) {
  playing_ = false;
  current_ = nullptr;
  second_player_ = nullptr;
  // Loading ends with a rewind to subsong 0, which resets the chip and clears every channel.
  if (!first_.Load(args.module)) return 0;
  current_ = &first_;
  if (SameBytes(args.module, args.second_module)) {
    second_player_ = &first_;  // one player serves both numberings
    return 1;
  }
  if (!second_.Load(args.second_module)) return 0;
  second_player_ = &second_;
  return 1;
}

uint16_t PlayerKit::Stop() {
  playing_ = false;
  if (current_ != nullptr) {
    current_->Rewind(-1);  // channels cleared, chip reset
  } else {
    opl_.Reset();
  }
  return 0;
}

uint16_t PlayerKit::Play(uint16_t subsong) {
  if (!first_.loaded()) return 0;
  D00Player* player = &first_;
  uint16_t number = subsong;
  if (number >= player->subsongs()) {
    number = static_cast<uint16_t>(number - player->subsongs());
    player = second_player_;
    if (player == nullptr || number >= player->subsongs()) return 0;
  }
  playing_ = false;
  current_ = player;
  current_->Rewind(number);
  playing_ = true;
  return 1;
}

uint16_t PlayerKit::Tick() {
  // The song's channels loop; it plays on until stop.
  if (playing_) current_->Update();
  return 0;
}

uint16_t PlayerKit::PresenceTest() {
  namespace opl = pc::opl;
  // The AdLib timer test: with both timers reset no flag may be up; timer 1 started at FFh must
  // then raise its flag and the IRQ bit. An empty bus reads FFh and fails the first check.
  constexpr uint8_t kMaskBoth = opl::kMaskTimer1 | opl::kMaskTimer2;
  opl_.Write(opl::kTimerControl, kMaskBoth);
  opl_.Write(opl::kTimerControl, opl::kIrqReset);
  const uint8_t before = opl_.Status();
  opl_.Write(opl::kTimer1Preset, 0xFF);
  opl_.Write(opl::kTimerControl, opl::kMaskTimer2 | opl::kStartTimer1);
  opl_.Wait(kReadsForTimer);
  const uint8_t after = opl_.Status();
  opl_.Write(opl::kTimerControl, kMaskBoth);
  opl_.Write(opl::kTimerControl, opl::kIrqReset);
  return (before & opl::kStatusTimerBits) == 0 &&
                 (after & opl::kStatusTimerBits) == (opl::kStatusIrq | opl::kStatusTimer1)
             ? 1
             : 0;
}

}  // namespace music
