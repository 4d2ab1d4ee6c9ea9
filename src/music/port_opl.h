// The FM chip as a DOS player reaches it: register writes through the card's two ports (at the
// base the PC names, and one above), each followed by the waits the chip needs, made by reading
// the status port.
//   music::PortOpl opl(pc);
//   opl.Write(0xB0, 0x31);        // key on channel 0
//   uint8_t status = opl.Status();
#pragma once

#include <array>
#include <cstdint>

#include "music/opl_sink.h"
#include "pc/pc.h"

namespace music {

class PortOpl final : public OplSink {
 public:
  explicit PortOpl(pc::Pc& pc);

  // A write that would leave the register as it is, is skipped: it changes nothing in the chip
  // (a key-on acts on the bit's change, not on the write) but costs 41 bus reads. The timer
  // control register acts on every write and always goes out.
  void Write(uint8_t reg, uint8_t value) override;
  // The chip has no reset a program can reach: key every channel off with the fastest release
  // on both operators, and leave rhythm mode.
  void Reset() override;

  uint8_t Status() { return pc_.In8(address_port_); }
  // `reads` reads of the status port; the last one's answer.
  uint8_t Wait(uint16_t reads) { return pc_.In8Repeated(address_port_, reads); }

 private:
  pc::Pc& pc_;
  uint16_t address_port_;  // write: register address; read: status
  uint16_t data_port_;
  // The chip's registers as last written; nothing is known of them before the first write.
  std::array<uint8_t, 256> written_{};
  std::array<bool, 256> known_{};
};

}  // namespace music
