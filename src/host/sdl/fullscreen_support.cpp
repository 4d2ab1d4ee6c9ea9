#include "host/sdl/fullscreen_support.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace host {

namespace {

// The atoms of a property of the root window (empty when it is missing).
bool RootListsAtom(Display* display, const char* property, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display, property, False);
  if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 4096, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  bool found = false;
  if (format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found |= wanted == None || atoms[i] == wanted;
  }
  XFree(data);
  return found;
}

}  // namespace

bool FullscreenAvailable() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // A window manager that follows the desktop conventions names itself on the root window and
  // lists the window states it handles.
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const bool available = RootListsAtom(display, "_NET_SUPPORTING_WM_CHECK", None) &&
                         RootListsAtom(display, "_NET_SUPPORTED", fullscreen);
  XCloseDisplay(display);
  return available;
}

}  // namespace host
