// The transparent copy for the 386, four bytes at a time: a word of four key bytes leaves the
// picture alone, a word without one is stored whole, and a word with some is blended through a
// mask of its bytes that are not the key, worked out without a branch per byte.
#include <cstdint>

#include "effects/scroller/scroller.h"

namespace scroller {

void BlitTransparent(const uint8_t* source, uint8_t* destination, uint16_t count, uint8_t key) {
  if (!(source + count <= destination || destination + count <= source)) {
    // Overlapping: byte by byte, each byte read after the stores before it.
    for (uint16_t i = 0; i < count; ++i) {
      if (source[i] != key) destination[i] = source[i];
    }
    return;
  }
  const uint32_t words = count / 4u;
  const uint32_t key_bytes = key * 0x01010101u;
  if (words != 0) {
    // Both ranges addressed from their ends by one index that counts up to 0.
    const uint8_t* from = source + 4 * words;
    uint8_t* to = destination + 4 * words;
    uint32_t index = -4u * words;
    asm volatile(
        "1:\n\t"
        "movl (%%esi,%%ebx), %%eax\n\t"
        "movl %%eax, %%edx\n\t"
        "xorl %[key_bytes], %%edx\n\t"  // a key byte becomes 0
        "jz 3f\n\t"
        // The top bit of each byte: set where the byte is not 0, without a carry between bytes.
        "movl %%edx, %%ecx\n\t"
        "andl $0x7F7F7F7F, %%ecx\n\t"
        "addl $0x7F7F7F7F, %%ecx\n\t"
        "orl %%edx, %%ecx\n\t"
        "andl $0x80808080, %%ecx\n\t"
        "cmpl $0x80808080, %%ecx\n\t"
        "jne 4f\n\t"
        "2:\n\t"
        "movl %%eax, (%%edi,%%ebx)\n\t"
        "3:\n\t"
        "addl $4, %%ebx\n\t"
        "jnz 1b\n\t"
        "jmp 5f\n\t"
        // Top bits to whole bytes: 0x80 * 2 - 1 = 0xFF in each marked byte.
        "4:\n\t"
        "movl %%ecx, %%edx\n\t"
        "shrl $7, %%edx\n\t"
        "addl %%ecx, %%ecx\n\t"
        "subl %%edx, %%ecx\n\t"
        "andl %%ecx, %%eax\n\t"
        "notl %%ecx\n\t"
        "andl (%%edi,%%ebx), %%ecx\n\t"
        "orl %%ecx, %%eax\n\t"
        "jmp 2b\n\t"
        "5:"
        : "+b"(index)
        : "S"(from), "D"(to), [key_bytes] "m"(key_bytes)
        : "eax", "ecx", "edx", "cc", "memory");
  }
  for (uint32_t i = 4 * words; i < count; ++i) {
    if (source[i] != key) destination[i] = source[i];
  }
}

}  // namespace scroller
