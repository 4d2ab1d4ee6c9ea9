/*
 * Drivers other than X11, and an unnamed driver, count as able; under X11 the window manager
 * decides.
 */
#include "host/sdl/fullscreen_support.h"

#include <SDL.h>

#include <cstring>

#include "host/sdl/x11.h"

namespace host {

bool FullscreenAvailable() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return true;
  return x11::WindowManagerDoesFullscreen();
}

}  // namespace host
