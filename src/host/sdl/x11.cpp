/*
 * Thin Xlib helpers for the SDL host: the X connection behind a window, a GPU-extension test, a
 * root-window probe for a window manager that does fullscreen, and an I/O error hook.
 * LostDisplayHandler puts its callback in one file-level pointer that OnIoError calls, and
 * restores the earlier handler when destroyed.
 */
#include "host/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace host::x11 {

namespace {

::Display* Xlib(Display* display) { return reinterpret_cast<::Display*>(display); }

// Whether a property of the root window lists `wanted` among its atoms (any atom for None).
bool RootListsAtom(::Display* display, const char* property, Atom wanted) {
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
  // Only format 32 holds atoms, which Xlib returns as unsigned long elements, hence the cast. With
  // None any element counts, so an empty list is false.
  if (format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found |= wanted == None || atoms[i] == wanted;
  }
  XFree(data);
  return found;
}

void (*g_on_lost)() = nullptr;

int OnIoError(::Display* /*display*/) {
  g_on_lost();
  return 0;  // not reached: on_lost ends the process
}

}  // namespace

Display* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Null when SDL gives no system info or the window is not on X11.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return reinterpret_cast<Display*>(info.info.x11.display);
}

int ConnectionFd(Display* display) { return ConnectionNumber(Xlib(display)); }

bool EventsPending(Display* display) { return XPending(Xlib(display)) != 0; }

bool WithoutGpu(SDL_Window* window) {
  Display* display = DisplayOf(window);
  if (display == nullptr) return false;
  // Finding any of these extensions means a GPU path, so the answer is false.
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(Xlib(display), extension, &opcode, &event, &error)) return false;
  }
  return true;
}

bool WindowManagerDoesFullscreen() {
  ::Display* display = XOpenDisplay(nullptr);
  // This is its own connection, named by DISPLAY and closed before returning.
  if (display == nullptr) return false;
  // Such a window manager names itself on the root window and lists the window states it
  // handles.
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // The check property needs only some element. The supported list must name the fullscreen state.
  const bool available = RootListsAtom(display, "_NET_SUPPORTING_WM_CHECK", None) &&
                         RootListsAtom(display, "_NET_SUPPORTED", fullscreen);
  XCloseDisplay(display);
  return available;
}

LostDisplayHandler::LostDisplayHandler(void (*on_lost)()) {
  g_on_lost = on_lost;
  // The previous handler is kept, cast to the header's Display type, for the destructor to
  // reinstall.
  old_handler_ = reinterpret_cast<int (*)(Display*)>(XSetIOErrorHandler(OnIoError));
}

LostDisplayHandler::~LostDisplayHandler() {
  XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(old_handler_));
}

}  // namespace host::x11
