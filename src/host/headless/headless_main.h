// `velmora --headless`: the show on the virtual clock, with frame dumps and a WAV file.
#pragma once

#include "host/common/options.h"

namespace host {

int RunHeadless(const Options& options);

}  // namespace host
