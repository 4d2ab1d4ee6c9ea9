// The real PC's BIOS and DOS calls and port instructions, as small inline-assembly wrappers.
// Code built with g++ -m16 assumes ES = DS = SS: every call that changes ES puts it back.
#pragma once

#include <cstdint>

namespace pc::dos {

inline uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void OutPort(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// int 10h with AX and BX (and CX, DX) in; AX out.
inline uint16_t Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc", "si", "di");
  return ax;
}

// int 16h, AH = 01h: ZF clear when a keystroke waits.
inline bool KeystrokeWaiting() {
  uint8_t waiting;
  uint16_t ax = 0x0100;
  asm volatile("int $0x16\n\tsetnz %1" : "+a"(ax), "=qm"(waiting) : : "cc");
  return waiting != 0;
}

// int 16h, AH = 10h: waits for a keystroke and takes it.
inline uint16_t ReadKeyExtended() {
  uint16_t ax = 0x1000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax;
}

// int 16h, AH = 00h: the plain read, for emptying the buffer.
inline uint16_t ReadKey() {
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax;
}

// int 21h, AH = 35h: the vector's segment and offset.
inline void GetVector(uint8_t number, uint16_t& segment, uint16_t& offset) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number);
  uint16_t bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
               : "+a"(ax), "=r"(es), "=b"(bx)
               :
               : "cc");
  segment = es;
  offset = bx;
}

// int 21h, AH = 25h: DS:DX names the handler.
inline void SetVector(uint8_t number, uint16_t segment, uint16_t offset) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | number);
  asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "d"(offset), "r"(segment)
               : "cc", "memory");
}

// int 21h with AX, BX in; the carry flag and AX, BX out (memory block calls 48h, 49h, 4Ah
// take their segment in ES).
struct DosResult {
  bool carry;
  uint16_t ax;
  uint16_t bx;
};
inline DosResult Int21(uint16_t ax, uint16_t bx, uint16_t es = 0, uint16_t cx = 0,
                       uint16_t dx = 0) {
  // No operand may be a memory one: the push moves SP, and SP-based addresses with it. The
  // carry comes out as a flag output (popw leaves the flags alone).
  bool carry;
  asm volatile(
      "pushw %%es\n\t"
      "movw %5, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "=@ccc"(carry), "+c"(cx), "+d"(dx)
      : "r"(es)
      : "memory");
  return {carry, ax, bx};
}

[[noreturn]] inline void Terminate(uint8_t code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
  __builtin_unreachable();
}

inline uint16_t DataSegment() {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return ds;
}

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace pc::dos
