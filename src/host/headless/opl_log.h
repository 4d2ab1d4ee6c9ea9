// `--opl-log FILE.dro` on a headless session (the headless run and the recording): the chip's
// register writes go into the file as the show runs, drained at each wake of the main line.
//   host::OplLog log;
//   if (!log.Open(path, session)) fail(log.error());   // before session.Run
//   session.on_wake = [&](pc::Machine& m) { if (!log.Drain(m)) stop(log.error()); };
//   if (!log.Close(session.machine(), end)) fail(log.error());
// Without a Close the file is never named (a show given up leaves nothing behind).
#pragma once

#include <string>

#include "host/common/dro_writer.h"
#include "host/headless/session.h"

namespace host {

class OplLog {
 public:
  bool Open(const std::string& path, HeadlessSession& session);
  // Moves the writes logged so far into the file. False once the file failed or is full.
  bool Drain(pc::Machine& machine);
  // The writes up to now, the file padded to `end` (PC time) and named.
  bool Close(pc::Machine& machine, pc::Nanoseconds end);
  const std::string& error() const { return dro_.error(); }

 private:
  DroWriter dro_;
};

}  // namespace host
