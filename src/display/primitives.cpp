#include "display/primitives.h"

#include <cstring>

#include "pc/pc.h"

namespace display {

void CopyDwords(const uint8_t* source, uint8_t* destination, uint16_t count) {
  // One 32-bit move after the other, ascending: an overlapping copy with the source above the
  // destination reads every byte before it is overwritten. That is a move, so the library's
  // move does it where the result is the same: the source above or apart from the destination.
  const size_t bytes = 4u * count;
  if (source >= destination || source + bytes <= destination) {
    std::memmove(destination, source, bytes);
    return;
  }
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t word;
    std::memcpy(&word, source + 4 * k, 4);
    std::memcpy(destination + 4 * k, &word, 4);
  }
}

void ClearBuffer(uint8_t* address) {
  const uint16_t zero = 0;
  for (uint32_t k = 0; k < kPictureBytes / 2; ++k) std::memcpy(address + 2 * k, &zero, 2);
}

void Primitives::SetVideoMode(uint16_t mode) { pc_.BiosSetVideoMode(mode & 0x00FF); }

void Primitives::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc_.Out8(0x3C8, index);
  pc_.Out8(0x3C9, red);
  pc_.Out8(0x3C9, green);
  pc_.Out8(0x3C9, blue);
}

void Primitives::GetPaletteEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  pc_.Out8(0x3C7, index);
  red = pc_.In8(0x3C9);
  green = pc_.In8(0x3C9);
  blue = pc_.In8(0x3C9);
}

void Primitives::WaitRetrace() {
  // The port only changes with time: instead of spinning on it, sleep until its next edge.
  while ((pc_.In8(0x3DA) & 0x08) != 0) pc_.Idle();
  while ((pc_.In8(0x3DA) & 0x08) == 0) pc_.Idle();
}

void Primitives::ReadKeyExtended() { static_cast<void>(pc_.BiosReadKeyExtended()); }

uint8_t* Primitives::VideoMemory() { return pc_.VideoMemory(); }

}  // namespace display
