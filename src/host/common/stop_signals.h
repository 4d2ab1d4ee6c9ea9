// SIGINT, SIGTERM and SIGHUP while the show runs (in a window or headless). The handlers only note
// the signal (that is all a handler may safely do); the machine's main line picks it up at its next
// wake, at most one retrace later: SIGINT as Ctrl-Break, SIGTERM and SIGHUP (the terminal went
// away) as a key, so the show ends in its own order.
//   host::StopSignals signals;                      // installs; the destructor restores
//   host::StopSignals::DeliverTo(machine.keyboard()); // on the main line, at each wake
#pragma once

#include <csignal>

#include "pc/keyboard.h"

namespace host {

class StopSignals {
 public:
  enum class Request { kNone, kBreak, kQuit };

  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The oldest signal not yet taken: a break before a quit.
  static Request Take();
  // Takes the oldest signal into the BIOS buffer: Ctrl-Break, or the Escape key.
  static void DeliverTo(pc::Keyboard& keyboard);

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_hup_ {};
};

}  // namespace host
