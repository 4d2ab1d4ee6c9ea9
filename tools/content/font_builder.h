// Turns the scroller font's glyph art into the FontBlob byte format.
//   std::vector<uint8_t> blob = content::BuildFontBlob(art);   // throws on malformed art
// The art: '#' comment lines and blank lines between blocks; each glyph is a header line
// "glyph C" naming its character, then 17 rows of 16 characters, '.' for a transparent pixel
// and '1'..'8' for the shades (1 lightest). Records come out in ascending code order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace content {

inline constexpr int kGlyphWidth = 16;
inline constexpr int kGlyphHeight = 17;
inline constexpr size_t kFontHeaderBytes = 20;

// Throws std::runtime_error naming the line of the first fault.
std::vector<uint8_t> BuildFontBlob(std::string_view glyph_art);

}  // namespace content
