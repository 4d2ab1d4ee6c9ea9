// The intro as the program a host runs, for the tests that run the whole show.
//   int code = session.Run(testing_support::RunIntro);
#pragma once

#include "driver/intro.h"
#include "pc/machine.h"

namespace testing_support {

inline void RunIntro(pc::Machine& machine) { driver::Intro(machine).Main(); }

}  // namespace testing_support
