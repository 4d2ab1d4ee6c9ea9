/*
 * Runs the intro's Main in a WindowHost and returns the code Run gives back.
 */
#include "host/sdl/window_main.h"

#include "driver/intro.h"
#include "host/sdl/window_host.h"

namespace host {

int RunWindow(const Options& options) {
  WindowHost window(options);
  return window.Run([](pc::Machine& machine) { driver::Intro(machine).Main(); });
}

}  // namespace host
