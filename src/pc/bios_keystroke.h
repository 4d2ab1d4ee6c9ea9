// The BIOS's translation of a key press into what its keyboard interrupt does: a keystroke for
// the buffer (scan code high, character low, as int 16h function 10h returns it), Ctrl-Break,
// or nothing (the shift and lock keys, Ctrl+1, Alt with a keypad digit, ...).
//   const pc::KeyEffect e = pc::TranslateKey(pc::Key::k1, {.alt = true});   // keystroke 7800h
// A host that knows its desktop's keyboard layout passes the character the layout typed for a
// typing key; it takes the key's scan code with that character in code page 437 (a German Z on
// the scan code of Y, as KEYB GR gives it). Keys that type nothing, and Ctrl and Alt
// combinations, keep the US values the BIOS itself knows.
#pragma once

#include <cstdint>

#include "pc/key.h"

namespace pc {

struct KeyEffect {
  enum class Kind : uint8_t { kNothing, kKeystroke, kBreak };
  Kind kind = Kind::kNothing;
  uint16_t keystroke = 0;
  friend bool operator==(const KeyEffect&, const KeyEffect&) = default;
};

// typed: the Unicode character the host's layout typed for the key, or 0.
KeyEffect TranslateKey(Key key, const Shifts& shifts = {}, char32_t typed = 0);

// Whether the key, with these shift states, types a character that a layout may change: a
// host waits for the layout's text for such a key before it hands the key on.
bool TypesCharacter(Key key, const Shifts& shifts);

}  // namespace pc
