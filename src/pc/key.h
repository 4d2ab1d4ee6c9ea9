// The keys of a PC/AT enhanced keyboard (101 keys, 102 with the ISO key beside left Shift), by
// position, each valued as the make code it sends in scan code set 1 (E0h before the code for
// the keys the enhanced keyboard added or doubled; Pause, which sends E1h 1Dh 45h, as E11Dh).
// Positions, not legends: a German keyboard's Z is Key::kY. The key left of Enter on an ISO
// keyboard sends the backslash key's code.
#pragma once

#include <cstdint>

namespace pc {

enum class Key : uint16_t {
  // clang-format off
  kEscape = 0x01,
  k1 = 0x02, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab = 0x0F,
  kQ = 0x10, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kEnter,
  kLeftCtrl = 0x1D,
  kA = 0x1E, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kApostrophe, kGrave,
  kLeftShift = 0x2A, kBackslash = 0x2B,
  kZ = 0x2C, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash,
  kRightShift = 0x36, kKeypadMultiply = 0x37, kLeftAlt = 0x38, kSpace = 0x39, kCapsLock = 0x3A,
  kF1 = 0x3B, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kNumLock = 0x45, kScrollLock = 0x46,
  kKeypad7 = 0x47, kKeypad8, kKeypad9, kKeypadMinus,
  kKeypad4 = 0x4B, kKeypad5, kKeypad6, kKeypadPlus,
  kKeypad1 = 0x4F, kKeypad2, kKeypad3, kKeypad0, kKeypadPeriod,
  kIso = 0x56,  // the 102nd key, between left Shift and Z
  kF11 = 0x57, kF12 = 0x58,
  kKeypadEnter = 0xE01C, kRightCtrl = 0xE01D, kKeypadDivide = 0xE035, kPrintScreen = 0xE037,
  kRightAlt = 0xE038,
  kHome = 0xE047, kUp = 0xE048, kPageUp = 0xE049, kLeft = 0xE04B, kRight = 0xE04D,
  kEnd = 0xE04F, kDown = 0xE050, kPageDown = 0xE051, kInsert = 0xE052, kDelete = 0xE053,
  kPause = 0xE11D,
  // clang-format on
};

// The shift states the BIOS keeps (its flags at 0040h:0017h). AltGr is the right Alt key as
// keyboard layouts use it, to type a third character on a key; the BIOS knows it as Alt.
struct Shifts {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_gr = false;
  bool caps_lock = false;
  bool num_lock = false;
};

}  // namespace pc
