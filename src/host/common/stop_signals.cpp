#include "host/common/stop_signals.h"

#include <atomic>

namespace host {

namespace {

std::atomic<bool> g_break{false};
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free, "flags set from a signal handler");

constexpr uint16_t kEscapeKeystroke = 0x011B;

void OnSignal(int number) {
  if (number == SIGINT) {
    g_break.store(true);
  } else {
    g_quit.store(true);
  }
}

}  // namespace

StopSignals::StopSignals() {
  g_break.store(false);
  g_quit.store(false);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGHUP, &action, &old_hup_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGHUP, &old_hup_, nullptr);
}

StopSignals::Request StopSignals::Take() {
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

}  // namespace host
