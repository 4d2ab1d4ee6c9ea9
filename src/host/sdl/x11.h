// The window host's few questions and orders for the X server, beside what SDL does: the one
// file that speaks Xlib. Each is for the display of an SDL window or the DISPLAY SDL opened.
//   host::x11::Display* d = host::x11::DisplayOf(window);   // null when SDL draws elsewhere
//   host::x11::LostDisplayHandler lost(&OnLost);            // for the scope of the window
#pragma once

#include <SDL.h>

namespace host::x11 {

// Xlib's connection, opaque to everyone else.
struct Display;

// The X connection of an SDL window; null when its video driver is not X11.
Display* DisplayOf(SDL_Window* window);
// The connection's socket, for poll().
int ConnectionFd(Display* display);
// Sends what the drawing queued and reads what the server already sent: true when events wait.
bool EventsPending(Display* display);

// Whether the server offers no way for a GPU to draw (neither DRI2, DRI3 nor NVIDIA's GLX), as
// Xvfb and remote displays: OpenGL there can only be software.
bool WithoutGpu(SDL_Window* window);

// Whether a window manager that follows the desktop conventions runs on the DISPLAY and handles
// fullscreen windows (_NET_WM_STATE_FULLSCREEN); false when the display cannot be opened.
bool WindowManagerDoesFullscreen();

// While it lives, a lost connection to any X server calls `on_lost`, which must end the process
// (Xlib ends it otherwise, with a code of its own) with async-signal-safe calls only; the
// handler before it comes back after.
class LostDisplayHandler {
 public:
  explicit LostDisplayHandler(void (*on_lost)());
  ~LostDisplayHandler();
  LostDisplayHandler(const LostDisplayHandler&) = delete;
  LostDisplayHandler& operator=(const LostDisplayHandler&) = delete;

 private:
  int (*old_handler_)(Display*);  // Xlib's XIOErrorHandler
};

}  // namespace host::x11
