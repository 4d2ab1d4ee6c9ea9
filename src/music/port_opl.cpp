#include "music/port_opl.h"

#include "pc/opl_registers.h"

namespace music {

namespace {

// The chip needs 3.3 us after an address write and 23 us after a data write before it takes the
// next one; reading the status port is the bus-speed-independent way to wait.
constexpr uint16_t kReadsAfterAddress = 6;
constexpr uint16_t kReadsAfterData = 35;

}  // namespace

namespace opl = pc::opl;

PortOpl::PortOpl(pc::Pc& pc)
    : pc_(pc),
      address_port_(static_cast<uint16_t>(pc.FmBasePort() + opl::kAddressOffset)),
      data_port_(static_cast<uint16_t>(pc.FmBasePort() + opl::kDataOffset)) {}

void PortOpl::Write(uint8_t reg, uint8_t value) {
  if (reg != opl::kTimerControl && known_[reg] && written_[reg] == value) return;
  known_[reg] = true;
  written_[reg] = value;
  const pc::PortWrite writes[] = {{address_port_, reg, kReadsAfterAddress},
                                  {data_port_, value, kReadsAfterData}};
  pc_.OutWithWaits(writes, address_port_);
}

void PortOpl::Reset() {
  for (uint8_t channel = 0; channel < opl::kChannels; ++channel) {
    Write(opl::OfChannel(opl::kKeyOnBlock, channel), 0x00);
    Write(opl::Modulator(opl::kSustainRelease, channel), 0xFF);
    Write(opl::Carrier(opl::kSustainRelease, channel), 0xFF);
  }
  Write(opl::kRhythm, 0x00);
}

}  // namespace music
