// `velmora` with no option: the show in a window, with sound when there is a device.
//   return host::RunWindow(options);   // the program's exit code; 2 without a display
#pragma once

#include "host/common/options.h"

namespace host {

int RunWindow(const Options& options);

}  // namespace host
