// FNV-1a, 64-bit: the digest of frames and register logs in the whole-show tests.
//   uint64_t h = testing_support::Fnv1a(bytes, n);          // from the offset basis
//   h = testing_support::Fnv1a(more, m, h);                  // continued
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

inline constexpr uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;

inline uint64_t Fnv1a(const uint8_t* data, size_t n, uint64_t hash = kFnvOffsetBasis) {
  for (size_t i = 0; i < n; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  return hash;
}

}  // namespace testing_support
