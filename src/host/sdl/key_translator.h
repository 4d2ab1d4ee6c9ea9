// Key presses in the window as the PC's BIOS would see them, plus the host's own keys.
//   host::KeyTranslator keys;
//   keys.OnKeyDown(event.key.keysym, event.key.repeat != 0, sink);   // SDL_KEYDOWN
//   keys.OnText(event.text.text, sink);                               // SDL_TEXTINPUT
//   keys.Flush(sink);                            // before any other event, and when idle
// A keystroke is the scan code of the key's position on a PC/AT keyboard (set 1) in the high
// byte and its character in the low byte, as int 16h function 10h returns it. The character
// comes from the text the desktop's layout typed for the key (so a German Z gives 'z' on the
// scan code of Y, as with KEYB GR), in code page 437; keys that type nothing, and Ctrl and Alt
// combinations, take the US values the BIOS itself knows. A typing key is therefore held until
// its text event (which follows it at once) or the next other event.
// Host keys never become keystrokes: Alt+Enter and F11 (fullscreen), F12 (screenshot), and
// Ctrl+Break (Ctrl+Pause, or Ctrl+Scroll Lock as on keyboards without a Pause key).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace host {

struct HostAction {
  enum class Kind { kKeystroke, kBreak, kToggleFullscreen, kScreenshot };
  Kind kind = Kind::kKeystroke;
  uint16_t keystroke = 0;
  friend bool operator==(const HostAction&, const HostAction&) = default;
};

class KeyTranslator {
 public:
  using Sink = std::function<void(const HostAction&)>;

  void OnKeyDown(const SDL_Keysym& key, bool repeat, const Sink& sink);
  void OnText(std::string_view utf8, const Sink& sink);
  void Flush(const Sink& sink);

  // The BIOS keystroke of a key with the given modifiers (KMOD_*), US layout; none for keys
  // that put nothing into the buffer (Shift, Ctrl, Alt, the locks, Ctrl+1, ...).
  static std::optional<uint16_t> BiosKeystroke(SDL_Scancode code, uint16_t modifiers);
  // The code page 437 character of a Unicode code point, or none.
  static std::optional<uint8_t> Cp437(char32_t code_point);

 private:
  struct Pending {
    uint8_t scan = 0;
    std::optional<uint16_t> fallback;  // when no usable text arrives
  };
  std::optional<Pending> pending_;  // a typing key waiting for its text
};

}  // namespace host
