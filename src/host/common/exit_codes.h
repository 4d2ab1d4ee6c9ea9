// The exit codes the hosts give of their own, beside the program's (0 after a key, 1 on a
// processor older than a 386, 203 out of memory, 255 after Ctrl-Break).
#pragma once

namespace host {

// A bad command line, no display or a display lost during the show, or an output file that
// could not be written completely (the message names it and the reason).
inline constexpr int kExitHostFailure = 2;
// An exception the host did not expect (the message says which); sysexits' EX_SOFTWARE.
inline constexpr int kExitInternalError = 70;
// A recording ended by a stop signal ends with 128 + the signal's number (129, 130, 143), as a
// shell reports a program the signal ended.
inline constexpr int kExitSignalBase = 128;

}  // namespace host
