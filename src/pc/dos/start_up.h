// What the real PC's start-up code (start_up.S) leaves to the C++ side, and the flat real mode
// it sets up: DS, ES, FS, GS and SS reach all of memory with 32-bit offsets from the program's
// own segment base, so any real-mode address is a plain pointer.
#pragma once

#include <cstdint>

#include "pc/runtime_services.h"

namespace pc::dos {

struct RoutineSlot {
  Routine routine;
  void* context;
};

}  // namespace pc::dos

extern "C" {
// 0 8086, 1 286, 2 386 or later, from the flag tests.
extern uint8_t pc_dos_processor_class;
// Raised by the Ctrl-Break handler (int 1Bh).
extern volatile uint8_t pc_dos_break_flag;
void pc_dos_break_handler();
void pc_dos_ignore_interrupt();
// Interrupt entries that call the routine of their slot on the program's own stack.
extern pc::dos::RoutineSlot pc_dos_routine_slots[];
extern void (*const pc_dos_routine_stubs[])();
// Called by the stubs.
void pc_dos_call_routine(uint32_t slot);
}

namespace pc::dos {

// The program's segment base, as a linear address.
inline uint32_t ProgramBase() {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return uint32_t{ds} * 16;
}

// The real-mode address segment:0000 as a pointer.
inline uint8_t* FlatPointer(uint16_t segment) {
  return reinterpret_cast<uint8_t*>(uint32_t{segment} * 16 - ProgramBase());
}

// The segment of a pointer made by FlatPointer.
inline uint16_t SegmentOf(const uint8_t* pointer) {
  return static_cast<uint16_t>((reinterpret_cast<uint32_t>(pointer) + ProgramBase()) / 16);
}

}  // namespace pc::dos
