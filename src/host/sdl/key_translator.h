// Key presses in the window as the PC's BIOS would see them, plus the host's own keys.
//   host::KeyTranslator keys;
//   keys.OnKeyDown(event.key.keysym, event.key.repeat != 0, sink);   // SDL_KEYDOWN
//   keys.OnText(event.text.text, sink);                               // SDL_TEXTINPUT
//   keys.Flush(sink);                            // before any other event, and when idle
// SDL's scan codes name key positions (USB usages, host/common/key_positions.h); each becomes the
// PC keyboard's key at that position, and the PC's BIOS model (pc/bios_keystroke.h) makes it a
// keystroke. A typing key takes its character from the text the desktop's layout typed for it, so
// it is held until its text event (which follows it at once) or the next other event. Host keys
// never become keystrokes: Alt+Enter and F11 (fullscreen), F12 (screenshot).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "pc/key.h"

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

  // The PC keyboard's key at the position of an SDL key (the pause key also by its symbol,
  // which some keyboards send with another position); none for keys a PC keyboard lacks.
  static std::optional<pc::Key> KeyAt(SDL_Scancode code, SDL_Keycode symbol);
  // The BIOS's shift states from SDL's modifiers (KMOD_*); right Alt is AltGr.
  static pc::Shifts ShiftsOf(uint16_t modifiers);

 private:
  struct Pending {
    pc::Key key = pc::Key::kSpace;
    pc::Shifts shifts;
  };
  std::optional<Pending> pending_;  // a typing key waiting for its text
};

}  // namespace host
