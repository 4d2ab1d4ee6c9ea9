// The VGA primitives: the only routines through which the intro reaches the display and the
// keyboard, plus the two pure helpers every effect shares.
//   display::Primitives primitives(pc);  primitives.SetVideoMode(0x0013);
//   display::ClearBuffer(frame);  display::CopyDwords(frame, video, 16000);
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace display {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr uint32_t kPictureBytes = ScreenWidth * ScreenHeight;  // 64,000
constexpr uint32_t kFrameBufferBytes = kPictureBytes + 1;       // plus the spare byte

// A colour byte doubled into a two-pixel store: low byte left pixel, high byte right pixel.
constexpr uint16_t DoublePixel(uint8_t c) { return static_cast<uint16_t>(c * 257); }

// Stores a two-pixel value low byte first at dest (no alignment needed).
inline void StoreDoublePixel(uint8_t* dest, uint16_t value) {
  dest[0] = static_cast<uint8_t>(value & 0xFF);
  dest[1] = static_cast<uint8_t>(value >> 8);
}

// Copies count 32-bit words from source to destination in ascending address order, so an
// overlapping copy with the source above the destination behaves as a move.
void CopyDwords(const uint8_t* source, uint8_t* destination, uint16_t count);

// Writes 0 into 64,000 bytes from address upward, as 32,000 16-bit stores.
void ClearBuffer(uint8_t* address);

// Display and keyboard services of the machine, as the intro calls them (the PC's own card is
// pc::Vga).
class Primitives {
 public:
  explicit Primitives(pc::Pc& pc) : pc_(pc) {}

  void SetVideoMode(uint16_t mode);
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  void GetPaletteEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
  void WaitRetrace();
  void ReadKeyExtended();
  uint8_t* VideoMemory();

 private:
  pc::Pc& pc_;
};

}  // namespace display
