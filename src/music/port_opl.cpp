#include "music/port_opl.h"

#include <array>

namespace music {

namespace {

// The chip needs 3.3 us after an address write and 23 us after a data write before it takes the
// next one; reading the status port is the bus-speed-independent way to wait.
constexpr uint16_t kReadsAfterAddress = 6;
constexpr uint16_t kReadsAfterData = 35;

// Modulator operator offset of each channel; the carrier is 3 above.
constexpr std::array<uint8_t, 9> kOperator{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

}  // namespace

void PortOpl::Write(uint8_t reg, uint8_t value) {
  if (reg != kTimerControl && known_[reg] && written_[reg] == value) return;
  known_[reg] = true;
  written_[reg] = value;
  const pc::PortWrite writes[] = {{kAddressPort, reg, kReadsAfterAddress},
                                  {kDataPort, value, kReadsAfterData}};
  pc_.OutWithWaits(writes, kAddressPort);
}

void PortOpl::Reset() {
  for (uint8_t channel = 0; channel < 9; ++channel) {
    Write(static_cast<uint8_t>(0xB0 + channel), 0x00);
    Write(static_cast<uint8_t>(0x80 + kOperator[channel]), 0xFF);
    Write(static_cast<uint8_t>(0x83 + kOperator[channel]), 0xFF);
  }
  Write(0xBD, 0x00);
}

}  // namespace music
