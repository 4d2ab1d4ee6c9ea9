/*
 * Copies the FM chip's write log into the DRO writer and then clears it, under a pc::InterruptsOff
 * guard; Close drains once more so that late writes reach the file.
 */
#include "host/headless/opl_log.h"

namespace host {

bool OplLog::Open(const std::string& path, HeadlessSession& session) {
  if (!dro_.Open(path)) return false;
  session.machine().fm().set_logging(true);
  return true;
}

bool OplLog::Drain(pc::Machine& machine) {
  pc::InterruptsOff cli(machine);
  dro_.Add(machine.fm().write_log());
  machine.fm().ClearLog();
  return !dro_.stopped();
}

bool OplLog::Close(pc::Machine& machine, pc::Nanoseconds end) {
  Drain(machine);
  return dro_.Close(end);
}

}  // namespace host
