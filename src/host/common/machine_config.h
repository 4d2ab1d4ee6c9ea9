// The machine the command line asks for: its processor class, its free heap, and whether it
// has a sound card. A host that finds no sound output turns the card off afterwards.
//   pc::Machine machine(host::MachineConfigOf(options));
#pragma once

#include "host/common/options.h"
#include "pc/machine.h"

namespace host {

pc::MachineConfig MachineConfigOf(const Options& options);

}  // namespace host
