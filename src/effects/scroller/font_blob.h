// The font as built into the program: a 20-byte header, then 36 glyph records (code, width,
// height, width x height shade values) for "0".."9" and "A".."Z" in ascending code order.
// font_blob.inc is generated from the glyph art; after editing font_glyphs.txt run
//   make_font src/effects/scroller/font_glyphs.txt src/effects/scroller/font_blob.inc
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scroller {

inline constexpr size_t kFontBlobBytes = 9920;  // 20 + 36 x (3 + 16 x 17)

extern const std::array<uint8_t, kFontBlobBytes> FontBlob;

}  // namespace scroller
