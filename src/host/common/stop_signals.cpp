/*
 * A signal handler notes SIGINT, SIGTERM and SIGHUP in lock-free atomics, and the main line reads
 * them later through the static Take, DeliverTo and Caught. The constructor clears the flags and
 * installs the handler, keeping each old action, and with kWriteError also ignores SIGPIPE. The
 * destructor puts the saved actions back.
 */
#include "host/common/stop_signals.h"

#include <atomic>

#include "host/common/keystrokes.h"

namespace host {

namespace {

std::atomic<bool> g_break{false};
std::atomic<bool> g_quit{false};
std::atomic<int> g_caught{0};
static_assert(std::atomic<bool>::is_always_lock_free, "flags set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "a number set from a signal handler");

void OnSignal(int number) {
  int none = 0;
  // Stores only while g_caught is still 0, so the first signal's number stays and later ones leave
  // it.
  g_caught.compare_exchange_strong(none, number);
  if (number == SIGINT) {
    g_break.store(true);
  } else {
    g_quit.store(true);
  }
}

}  // namespace

StopSignals::StopSignals(BrokenPipe broken_pipe) {
  // Cleared so that a signal noted in an earlier scope does not carry into this one.
  g_break.store(false);
  g_quit.store(false);
  g_caught.store(0);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGHUP, &action, &old_hup_);
  if (broken_pipe == BrokenPipe::kWriteError) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
    pipe_set_ = true;
  }
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGHUP, &old_hup_, nullptr);
  if (pipe_set_) sigaction(SIGPIPE, &old_pipe_, nullptr);
}

StopSignals::Request StopSignals::Take() {
  // Each exchange clears the flag it reads; with both pending, the break comes first and the quit
  // waits for the next call.
  if (g_break.exchange(false)) return Request::kBreak;
  if (g_quit.exchange(false)) return Request::kQuit;
  return Request::kNone;
}

void StopSignals::DeliverTo(pc::Keyboard& keyboard) {
  switch (Take()) {
    case Request::kBreak:
      keyboard.CtrlBreak();
      break;
    case Request::kQuit:
      keyboard.Press(kEscapeKeystroke);
      break;
    case Request::kNone:
      break;
  }
}

int StopSignals::Caught() { return g_caught.load(); }

}  // namespace host
