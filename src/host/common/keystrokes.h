// The BIOS keystrokes (scan code high, character low) that the hosts press on their own.
#pragma once

#include <cstdint>

namespace host {

// Closing the window, SIGTERM, SIGHUP, a failed output or a stopped recording: the show ends as
// after any key, in its own order.
inline constexpr uint16_t kEscapeKeystroke = 0x011B;
// The key of --frames N, in a window and headless alike.
inline constexpr uint16_t kEnterKeystroke = 0x1C0D;

}  // namespace host
