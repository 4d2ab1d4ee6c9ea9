#include "host/sdl/event_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace host {

EventWait::~EventWait() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void EventWait::Attach(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ >= 0) x_display_ = info.info.x11.display;
}

void EventWait::Wake() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool EventWait::Take(SDL_Event* event) {
  // Pumping without polling never sleeps in SDL, so SDL never asks to be woken.
  SDL_PumpEvents();
  return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool EventWait::Next(SDL_Event* event, int timeout_ms) {
  if (x_display_ == nullptr) return SDL_WaitEventTimeout(event, timeout_ms) != 0;
  // Wake-ups from before this point are answered by the look at the queue below; later ones
  // end the poll.
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
  if (Take(event)) return true;
  auto* display = static_cast<Display*>(x_display_);
  // XPending sends what the drawing queued and reads what the server already sent.
  if (XPending(display) == 0) {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    poll(fds, 2, timeout_ms);
  }
  return Take(event);
}

}  // namespace host
