// Whether the desktop can put a window in fullscreen. Under X only a window manager does that
// (through _NET_WM_STATE_FULLSCREEN); with none, SDL would draw for the screen's size into a
// window that keeps its own, cropping the picture.
//   if (!host::FullscreenAvailable()) { stay windowed and say so }
#pragma once

namespace host {

// Asks the display SDL uses; true for drivers other than X11.
bool FullscreenAvailable();

}  // namespace host
