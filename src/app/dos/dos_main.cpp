// VELMORA.COM: the intro on the real PC. The start-up code (pc/dos/start_up.S) has checked the
// processor and set up flat real mode before it calls velmora_dos_main.
#include "driver/intro.h"
#include "pc/dos/real_pc.h"

extern "C" {

// The start-up code writes it below a 386, where none of the compiled code can run.
[[gnu::used]] extern const char* const velmora_processor_message = driver::kProcessorMessage;

[[noreturn]] void velmora_dos_main() {
  pc::dos::RealPc pc;
  pc.StartUp();
  driver::Intro intro(pc);
  intro.Main();
  pc.Halt(0);
}

}  // extern "C"
