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
