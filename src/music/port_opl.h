// The FM chip as a DOS player reaches it: register writes through ports 388h and 389h, each
// followed by the waits the chip needs, made by reading the status port.
//   music::PortOpl opl(pc);
//   opl.Write(0xB0, 0x31);        // key on channel 0
//   uint8_t status = opl.Status();
#pragma once

#include <cstdint>

#include "music/opl_sink.h"
#include "pc/pc.h"

namespace music {

class PortOpl final : public OplSink {
 public:
  static constexpr uint16_t kAddressPort = 0x388;  // write: register address; read: status
  static constexpr uint16_t kDataPort = 0x389;

  explicit PortOpl(pc::Pc& pc) : pc_(pc) {}

  void Write(uint8_t reg, uint8_t value) override;
  // The chip has no reset a program can reach: key every channel off with the fastest release
  // on both operators, and leave rhythm mode.
  void Reset() override;

  uint8_t Status() { return pc_.In8(kAddressPort); }
  // `reads` reads of the status port; the last one's answer.
  uint8_t Wait(uint16_t reads) { return pc_.In8Repeated(kAddressPort, reads); }

 private:
  pc::Pc& pc_;
};

}  // namespace music
