// The PC as the intro sees it, and all it sees of it: I/O ports, the interrupt gate, the BIOS
// and DOS services the intro calls, video memory and the run-time. The emulated PC (pc::Machine)
// and the real one under DOS implement it.
//   pc.Out8(0x3C8, index);  pc.BiosSetVideoMode(0x13);  uint8_t* video = pc.VideoMemory();
#pragma once

#include <cstdint>
#include <span>

#include "pc/far_ptr.h"
#include "pc/runtime_services.h"

namespace pc {

// A port write, then `wait_reads` reads of a status port: how a program writes a device
// register and waits until the device takes the next one.
struct PortWrite {
  uint16_t port = 0;
  uint8_t value = 0;
  uint16_t wait_reads = 0;
};

class Pc {
 public:
  // I/O ports.
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // `count` reads of one port in a row, as a program waits on a status port; the last read's
  // answer. An emulated PC may serve them as one bus transaction with the same timing.
  virtual uint8_t In8Repeated(uint16_t port, uint16_t count) {
    uint8_t value = 0xFF;
    for (uint16_t i = 0; i < count; ++i) value = In8(port);
    return value;
  }
  // Each write followed by its reads of `wait_port`, in order.
  virtual void OutWithWaits(std::span<const PortWrite> writes, uint16_t wait_port) {
    for (const PortWrite& write : writes) {
      Out8(write.port, write.value);
      In8Repeated(wait_port, write.wait_reads);
    }
  }

  // Where the FM card answers: its base port (the address and status port; data at base + 1).
  virtual uint16_t FmBasePort() = 0;

  // The interrupt gate: cli / sti.
  virtual void Cli() = 0;
  virtual void Sti() = 0;
  // Between two polls of a port that only changes with time: lets the machine sleep until the
  // display's next event instead of spinning.
  virtual void Idle() = 0;

  // BIOS.
  virtual void BiosSetVideoMode(uint16_t ax) = 0;  // int 10h, AH = 00h, AL = mode
  virtual bool BiosKeystrokeWaiting() = 0;         // int 16h, AH = 01h
  virtual uint16_t BiosReadKeyExtended() = 0;      // int 16h, AH = 10h (waits)

  // DOS.
  virtual FarPtr DosGetVector(uint8_t number) = 0;                // int 21h, AH = 35h
  virtual void DosSetVector(uint8_t number, FarPtr handler) = 0;  // int 21h, AH = 25h

  // Gives a routine of the program a far address, so it can be named in the vector table. The
  // context must live as long as a vector may name the address.
  virtual FarPtr ProgramAddress(Routine routine, void* context) = 0;

  // The 64,000 bytes of mode 13h's display memory at A000h.
  virtual uint8_t* VideoMemory() = 0;

  virtual RuntimeServices& runtime() = 0;

 protected:
  ~Pc() = default;
};

// cli on construction, sti on destruction.
class InterruptsOff {
 public:
  explicit InterruptsOff(Pc& pc) : pc_(pc) { pc_.Cli(); }
  ~InterruptsOff() { pc_.Sti(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Pc& pc_;
};

}  // namespace pc
