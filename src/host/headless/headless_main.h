// `velmora --headless`: a program on the virtual clock, with frame dumps and a WAV file.
//   return host::RunHeadless(options, program);   // the program's exit code, or 2
#pragma once

#include <string_view>

#include "host/common/options.h"
#include "host/common/program.h"

namespace host {

int RunHeadless(const Options& options, const Program& program);

// The program's console lines on the standard error: where they go while an output has the
// standard output (a headless run or a recording written to /dev/stdout).
void WriteStandardError(std::string_view text);

}  // namespace host
