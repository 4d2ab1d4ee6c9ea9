// The PC keyboard's key at a position as the hosts' systems name positions: by its USB HID
// usage (keyboard page; SDL's scan codes are these numbers) or by its KeyboardEvent.code in a
// browser ("KeyA", "Digit1", "NumpadEnter", ...). Both name places on the same 101/102-key
// keyboard: usage 1Dh and "KeyZ" are where the US Z is, whatever a layout types there.
//   host::KeyAtUsage(SDL_SCANCODE_Z) == pc::Key::kZ;   host::KeyNamed("KeyZ") == pc::Key::kZ
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/key.h"

namespace host {

// None for a position the PC keyboard has no key at (the Windows and menu keys, media keys).
std::optional<pc::Key> KeyAtUsage(uint16_t usage);
std::optional<pc::Key> KeyNamed(std::string_view code);

}  // namespace host
