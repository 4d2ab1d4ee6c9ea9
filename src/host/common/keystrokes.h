// The BIOS keystrokes (scan code high, character low) that the hosts press on their own.
#pragma once

#include <cstdint>

#include "pc/bios_keystroke.h"

namespace host {

// Closing the window, SIGTERM, SIGHUP, a failed output or a stopped recording: the show ends as
// after any key, in its own order.
inline const uint16_t kEscapeKeystroke = pc::TranslateKey(pc::Key::kEscape).keystroke;
// The key of --frames N, in a window and headless alike.
inline const uint16_t kEnterKeystroke = pc::TranslateKey(pc::Key::kEnter).keystroke;

}  // namespace host
