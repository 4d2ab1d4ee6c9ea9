/*
 * Copies the processor class, heap size and sound switch into a new machine configuration.
 */
#include "host/common/machine_config.h"

namespace host {

pc::MachineConfig MachineConfigOf(const Options& options) {
  pc::MachineConfig config;
  config.processor = options.cpu;
  config.heap_bytes = options.heap_bytes;
  config.sound = options.sound;
  return config;
}

}  // namespace host
