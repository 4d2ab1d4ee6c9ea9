// VELMORA.COM: the intro on the real PC. The start-up code (pc/dos/start_up.S) has checked the
// processor and set up flat real mode before it calls velmora_dos_main.
#include <new>

#include "driver/intro.h"
#include "pc/dos/real_pc.h"

extern "C" {

// The start-up code writes it below a 386, where none of the compiled code can run.
[[gnu::used]] extern const char* const velmora_processor_message = driver::kProcessorMessage;

[[noreturn]] void velmora_dos_main() {
  pc::dos::RealPc pc;
  pc.StartUp();
  // The intro's state (the logo's pixel lists, two players) outgrows the stack that is left in
  // the program's 64 KB, so it lives in a DOS block, reached through flat real mode.
  void* block = pc.GetMem(sizeof(driver::Intro));
  driver::Intro* intro = new (block) driver::Intro(pc);
  intro->Main();
  pc.Halt(0);
}

}  // extern "C"
