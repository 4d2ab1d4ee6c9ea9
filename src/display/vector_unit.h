// Whether the target has a vector unit holding sixteen bytes (eight 16-bit lanes) in a register.
// Without one (a 386, or WebAssembly built without SIMD) the compiler spells out every lane, and
// the plain byte-at-a-time code is far cheaper; the code that works in lanes is chosen by this.
#pragma once

namespace display {

#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
inline constexpr bool kVectorUnit = true;
#else
inline constexpr bool kVectorUnit = false;
#endif

}  // namespace display

// On x86-64 Linux a function so marked is also built for AVX2 (32-byte lanes, three-operand
// instructions) and the build the processor can run is chosen once, when the program loads.
// VELMORA_PLAIN_X86_64 leaves out the AVX2 builds, so that tests on an AVX2 machine can run the
// code every other x86-64 runs.
#if defined(__x86_64__) && defined(__linux__) && !defined(VELMORA_PLAIN_X86_64)
#define VELMORA_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_ALSO_FOR_AVX2
#endif
