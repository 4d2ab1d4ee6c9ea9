#include "host/sdl/event_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "host/sdl/x11.h"

namespace host {

EventWait::~EventWait() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void EventWait::Attach(SDL_Window* window) {
  x11::Display* display = x11::DisplayOf(window);
  if (display == nullptr) return;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ >= 0) x_display_ = display;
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
  if (!x11::EventsPending(x_display_)) {
    pollfd fds[2] = {{x11::ConnectionFd(x_display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    poll(fds, 2, timeout_ms);
  }
  return Take(event);
}

}  // namespace host
