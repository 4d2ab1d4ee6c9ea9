// The program a host runs on its machine: given by the entry, so no host knows the intro.
//   int code = host::RunHeadless(options, [](pc::Machine& m) { driver::Intro(m).Main(); });
#pragma once

#include <functional>

#include "pc/machine.h"

namespace host {

using Program = std::function<void(pc::Machine&)>;

}  // namespace host
