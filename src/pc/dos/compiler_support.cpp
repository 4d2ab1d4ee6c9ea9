// What g++ -m16 calls but cannot take from a library (the i386 libgcc and libc are 32-bit code):
// memory fill and copy, 64-bit division, popcount, and the pure-virtual trap. The fill and the
// copies run as 32-bit string instructions over 32-bit offsets, the fast path on a 386 for the
// frame buffer's clear and its copy to video memory.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  const uint32_t pattern = uint8_t(value) * 0x01010101u;
  size_t dwords = count / 4;
  size_t bytes = count % 4;
  asm volatile("addr32 rep stosl\n\tmovl %3, %%ecx\n\taddr32 rep stosb"
               : "+D"(d), "+c"(dwords)
               : "a"(pattern), "r"(bytes)
               : "memory");
  return destination;
}

// Ascending: also a correct move when the source lies above the destination.
void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  const void* s = source;
  size_t dwords = count / 4;
  size_t bytes = count % 4;
  asm volatile("addr32 rep movsl\n\tmovl %3, %%ecx\n\taddr32 rep movsb"
               : "+D"(d), "+S"(s), "+c"(dwords)
               : "r"(bytes)
               : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (d <= s || d >= s + count) return memcpy(destination, source, count);
  // Overlap with the destination above: descending, the top count % 4 bytes one by one, then
  // 32-bit words (each read before it is written, and every word below still unwritten).
  d += count - 1;
  s += count - 1;
  size_t bytes = count % 4;
  const size_t dwords = count / 4;
  asm volatile(
      "std\n\taddr32 rep movsb\n\tsubl $3, %%edi\n\tsubl $3, %%esi\n\tmovl %3, %%ecx\n\t"
      "addr32 rep movsl\n\tcld"
      : "+D"(d), "+S"(s), "+c"(bytes)
      : "r"(dwords)
      : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

int abs(int value) { return value < 0 ? -value : value; }

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
  uint64_t q = 0;
  uint64_t r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = r << 1 | (n >> bit & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

int64_t __divdi3(int64_t n, int64_t d) {
  const uint64_t q =
      __udivmoddi4(n < 0 ? -uint64_t(n) : uint64_t(n), d < 0 ? -uint64_t(d) : uint64_t(d), nullptr);
  return (n < 0) != (d < 0) ? -int64_t(q) : int64_t(q);
}

int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t r;
  __udivmoddi4(n < 0 ? -uint64_t(n) : uint64_t(n), d < 0 ? -uint64_t(d) : uint64_t(d), &r);
  return n < 0 ? -int64_t(r) : int64_t(r);
}

int __popcountsi2(uint32_t value) {
  int n = 0;
  for (; value != 0; value &= value - 1) ++n;
  return n;
}

void __cxa_pure_virtual() { __builtin_trap(); }

}  // extern "C"
