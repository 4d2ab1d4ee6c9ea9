// How the window thread sleeps until SDL has an event for it or another thread wakes it.
//   host::EventWait wait;  wait.Attach(window);     // on the window thread
//   if (wait.Next(&event, 500)) ...;                 // the next event, or false after 500 ms
//   wait.Wake();                                     // any thread, after SDL_PushEvent
// SDL's own waiting wakes itself with an X event sent to the window on a second connection to
// the server. The server orders requests only within one connection, so such an event still
// in flight when the window is destroyed fails with BadWindow, and Xlib ends the process for
// it. Under X this class never lets SDL send one: it waits on the X connection and on a wake-up
// descriptor of its own. Other video drivers wait in SDL.
#pragma once

#include <SDL.h>

#include "host/sdl/x11.h"

namespace host {

class EventWait {
 public:
  EventWait() = default;
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  void Attach(SDL_Window* window);
  bool Next(SDL_Event* event, int timeout_ms);
  void Wake();

 private:
  bool Take(SDL_Event* event);

  x11::Display* x_display_ = nullptr;  // null when SDL waits by itself
  int wake_fd_ = -1;
};

}  // namespace host
