// SIGINT, SIGTERM and SIGHUP while the window runs. The handlers only note the signal (that is all
// a handler may safely do); the machine's main line picks it up at its next wake, at most one
// retrace later: SIGINT as Ctrl-Break, SIGTERM and SIGHUP (the terminal went away) as a key, so the
// show ends in its own order.
//   host::StopSignals signals;                      // installs; the destructor restores
//   switch (host::StopSignals::Take()) { ... }      // on the main line
#pragma once

#include <csignal>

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

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  struct sigaction old_hup_ {};
};

}  // namespace host
