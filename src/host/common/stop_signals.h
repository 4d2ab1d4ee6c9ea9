// SIGINT, SIGTERM and SIGHUP while the show runs (in a window, headless or recording). The
// handlers only note the signal (that is all a handler may safely do); the machine's main line
// picks it up at its next wake, at most one retrace later: SIGINT as Ctrl-Break, SIGTERM and
// SIGHUP (the terminal went away) as a key, so the show ends in its own order. A recording reads
// instead which signal came first, ends early and keeps nothing.
//   host::StopSignals signals;                        // installs; the destructor restores
//   host::StopSignals::DeliverTo(machine.keyboard()); // on the main line, at each wake
//   if (host::StopSignals::Caught() != 0) ...;        // or: a signal came (not taken)
#pragma once

#include <csignal>

#include "pc/keyboard.h"

namespace host {

class StopSignals {
 public:
  enum class Request { kNone, kBreak, kQuit };
  // kWriteError: SIGPIPE is ignored, so a reader that went away is a failed write, not the end of
  // the process (a recording's encoder).
  enum class BrokenPipe { kEndsProcess, kWriteError };

  explicit StopSignals(BrokenPipe broken_pipe = BrokenPipe::kEndsProcess);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The oldest signal not yet taken: a break before a quit.
  static Request Take();
  // Takes the oldest signal into the BIOS buffer: Ctrl-Break, or the Escape key.
  static void DeliverTo(pc::Keyboard& keyboard);
  // The number of the first stop signal since the scope began, 0 for none; Take leaves it.
  static int Caught();

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_hup_ {};
  struct sigaction old_pipe_ {};
  bool pipe_set_ = false;
};

}  // namespace host
