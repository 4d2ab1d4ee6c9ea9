// The program's run-time as the intro sees it: processor class, heap, console, exit procedures,
// halt and the break flag. The emulated PC's Runtime and the DOS run-time implement it.
//   uint8_t* block = rt.GetMem(10000);   // never fails: out of memory ends the program (203)
//   rt.FreeMem(block, 10000);            // released with the size it was allocated with
//   rt.WriteLine("hello");               // console line at the text cursor
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "pc/far_ptr.h"

namespace pc {

enum class ProcessorClass : uint8_t { k8086 = 0, k286 = 1, k386 = 2 };

// A routine of the program with the context it works on, as the PC calls it back (an exit
// procedure, an interrupt handler).
using Routine = void (*)(void* context);

class RuntimeServices {
 public:
  // The class the start-up code found by the flag tests.
  virtual ProcessorClass Processor() const = 0;

  // Allocates size bytes (contents undefined). A request that cannot be met stops the program
  // with run-time error 203 at the caller's code location.
  virtual uint8_t* GetMem(uint32_t size,
                          std::source_location where = std::source_location::current()) = 0;
  virtual void FreeMem(uint8_t* block, uint32_t size) = 0;

  // Writes a line at the text cursor in the start-up attribute, then a line break. When a break
  // has been requested it then echoes "^C", empties the keyboard buffer and exits with 255.
  virtual void WriteLine(std::string_view text) = 0;

  // Ends the program with a code once the exit procedures ran.
  [[noreturn]] virtual void Halt(int code) = 0;
  // Ends it with run-time error `code` reported at `where`.
  [[noreturn]] virtual void RunError(int code, FarPtr where) = 0;

  // Exit procedures run on every way out, newest first, each at most once. Removing one that is
  // not registered does nothing.
  virtual void AddExitProc(Routine proc, void* context) = 0;
  virtual void RemoveExitProc(Routine proc, void* context) = 0;

  // The break flag, raised by Ctrl-Break.
  virtual bool BreakRequested() const = 0;

 protected:
  ~RuntimeServices() = default;
};

}  // namespace pc
