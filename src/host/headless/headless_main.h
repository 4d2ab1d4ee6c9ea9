// `velmora --headless`: a program on the virtual clock, with frame dumps and a WAV file.
//   return host::RunHeadless(options, program);   // the program's exit code, or 2
#pragma once

#include "host/common/options.h"
#include "host/common/program.h"

namespace host {

int RunHeadless(const Options& options, const Program& program);

}  // namespace host
