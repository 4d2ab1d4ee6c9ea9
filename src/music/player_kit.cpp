#include "music/player_kit.h"

#include <adplug/d00.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>
#include <binstr.h>

#include <array>

namespace music {

namespace {

constexpr uint16_t kAddressPort = 0x388;  // write: register address; read: status
constexpr uint16_t kDataPort = 0x389;

// The chip needs 3.3 us after an address write and 23 us after a data write before it takes the
// next one; reading the status port is the bus-speed-independent way to wait.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;
// Timer 1 at preset FFh overflows within 80 us; these reads, after the write that starts it,
// take well over that even on a fast bus.
constexpr int kReadsForTimer = 100;

// Modulator operator offset of each channel; the carrier is 3 above.
constexpr std::array<uint8_t, 9> kOperator{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// Serves the module bytes to the D00 loader as if they were a file.
class MemoryProvider final : public CFileProvider {
 public:
  explicit MemoryProvider(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  binistream* open(std::string) const override {
    // binisstream takes a writable pointer but only reads through it.
    auto* stream = new binisstream(const_cast<uint8_t*>(bytes_.data()), bytes_.size());
    stream->setFlag(binio::BigEndian, false);
    stream->setFlag(binio::FloatIEEE);
    return stream;
  }
  void close(binistream* stream) const override { delete stream; }

 private:
  std::span<const uint8_t> bytes_;
};

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.data() == b.data() && a.size() == b.size();
}

}  // namespace

// The OPL as the player sees it: every write goes out through the machine's ports, with the
// waits the chip needs, as a DOS player does it.
class PortOpl final : public Copl {
 public:
  explicit PortOpl(pc::Pc& machine) : machine_(machine) { currType = TYPE_OPL2; }

  void write(int reg, int val) override {
    machine_.Out8(kAddressPort, static_cast<uint8_t>(reg));
    Wait(kReadsAfterAddress);
    machine_.Out8(kDataPort, static_cast<uint8_t>(val));
    Wait(kReadsAfterData);
  }

  // The chip has no reset a program can reach: key every channel off with the fastest release
  // on both operators, and leave rhythm mode.
  void init() override {
    currChip = 0;
    for (uint8_t channel = 0; channel < 9; ++channel) {
      write(0xB0 + channel, 0x00);
      write(0x80 + kOperator[channel], 0xFF);
      write(0x83 + kOperator[channel], 0xFF);
    }
    write(0xBD, 0x00);
  }

  uint8_t Status() { return machine_.In8(kAddressPort); }

  void Wait(int reads) {
    for (int i = 0; i < reads; ++i) Status();
  }

 private:
  pc::Pc& machine_;
};

PlayerKit::PlayerKit(pc::Pc& machine)
    : machine_(machine), opl_(std::make_unique<PortOpl>(machine)) {}

PlayerKit::~PlayerKit() = default;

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
  second_.reset();
  // Loading ends with a rewind to subsong 0, which resets the chip and clears every channel.
  first_ = std::make_unique<Cd00Player>(opl_.get());
  if (!first_->load("first module", MemoryProvider(args.module))) {
    first_.reset();
    return 0;
  }
  current_ = first_.get();
  if (SameBytes(args.module, args.second_module)) {
    second_player_ = first_.get();  // one player serves both numberings
    return 1;
  }
  second_ = std::make_unique<Cd00Player>(opl_.get());
  if (!second_->load("second module", MemoryProvider(args.second_module))) {
    second_.reset();
    return 0;
  }
  second_player_ = second_.get();
  return 1;
}

uint16_t PlayerKit::Stop() {
  playing_ = false;
  if (current_ != nullptr) {
    current_->rewind(-1);  // channels cleared, chip reset
  } else {
    opl_->init();
  }
  return 0;
}

uint16_t PlayerKit::Play(uint16_t subsong) {
  if (first_ == nullptr) return 0;
  Cd00Player* player = first_.get();
  unsigned int number = subsong;
  if (number >= player->getsubsongs()) {
    number -= player->getsubsongs();
    player = second_player_;
    if (player == nullptr || number >= player->getsubsongs()) return 0;
  }
  playing_ = false;
  current_ = player;
  current_->rewind(static_cast<int>(number));
  playing_ = true;
  return 1;
}

uint16_t PlayerKit::Tick() {
  // The player's own end-of-song answer is not used: a song whose channels loop plays on.
  if (playing_) current_->update();
  return 0;
}

uint16_t PlayerKit::PresenceTest() {
  // The AdLib timer test: with both timers reset no flag may be up; timer 1 started at FFh must
  // then raise its flag and the IRQ bit. An empty bus reads FFh and fails the first check.
  opl_->write(0x04, 0x60);
  opl_->write(0x04, 0x80);
  const uint8_t before = opl_->Status();
  opl_->write(0x02, 0xFF);
  opl_->write(0x04, 0x21);
  opl_->Wait(kReadsForTimer);
  const uint8_t after = opl_->Status();
  opl_->write(0x04, 0x60);
  opl_->write(0x04, 0x80);
  return (before & 0xE0) == 0x00 && (after & 0xE0) == 0xC0 ? 1 : 0;
}

}  // namespace music
