/*
 * Parses glyph art line by line into a map keyed by character code, then writes a zero-filled
 * header followed by one record per glyph. A pointer to the glyph being filled decides how each
 * line is read. While it is set, the line must be a pixel row. Otherwise the line must be blank, a
 * comment or a header. The pointer is cleared after the 17th row. The map rejects a second glyph
 * for the same code, and it yields records in ascending code order whatever order the art lists
 * them in.
 */
#include "content/font_builder.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

namespace content {

namespace {

// Nothing reads the header; it names the data for anyone who dumps the program.
constexpr std::string_view kHeaderTag = "VELMORA FONT 16X17";
// The tag is copied into the header, so it must fit. Header bytes after the tag stay 0.
static_assert(kHeaderTag.size() <= kFontHeaderBytes);

// Codes the scroller's glyph table can hold; space is made by the loader, never stored.
constexpr uint8_t kFirstStoredCode = 33;
constexpr uint8_t kLastStoredCode = 93;

using GlyphPixels = std::array<uint8_t, kGlyphWidth * kGlyphHeight>;

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::runtime_error("font art line " + std::to_string(line) + ": " + what);
}

std::string_view StripCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<uint8_t> BuildFontBlob(std::string_view glyph_art) {
  std::map<uint8_t, GlyphPixels> glyphs;
  GlyphPixels* current = nullptr;
  int rows_read = 0;
  int header_line = 0;
  int line_number = 0;

  size_t start = 0;
  while (start < glyph_art.size()) {
    size_t end = glyph_art.find('\n', start);
    if (end == std::string_view::npos) end = glyph_art.size();
    // Stripping a trailing '\r' makes CRLF art build exactly the same blob as LF art.
    const std::string_view line = StripCarriageReturn(glyph_art.substr(start, end - start));
    start = end + 1;
    ++line_number;

    // While a glyph is open, every line counts as a pixel row, even a blank or '#' line. A comment
    // inside a glyph therefore fails as a row of the wrong width.
    if (current != nullptr) {
      if (line.size() != kGlyphWidth) {
        Fail(line_number, "row " + std::to_string(rows_read + 1) + " has " +
                              std::to_string(line.size()) + " pixels, expected " +
                              std::to_string(kGlyphWidth));
      }
      for (size_t c = 0; c < line.size(); ++c) {
        const char p = line[c];
        uint8_t value = 0;
        if (p >= '1' && p <= '8') {
          // '1'..'8' are stored as 1..8. '.' keeps the value 0, which means transparent.
          value = static_cast<uint8_t>(p - '0');
        } else if (p != '.') {
          Fail(line_number, std::string("pixel '") + p + "' is not '.' or a shade '1'..'8'");
        }
        (*current)[static_cast<size_t>(rows_read * kGlyphWidth) + c] = value;
      }
      if (++rows_read == kGlyphHeight) current = nullptr;
      continue;
    }

    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view kHeader = "glyph ";
    // Exactly one character must follow "glyph ", so "glyph AB" and a bare "glyph" both fail here.
    if (!line.starts_with(kHeader) || line.size() != kHeader.size() + 1) {
      Fail(line_number, "expected a header \"glyph C\", found \"" + std::string(line) + "\"");
    }
    const auto code = static_cast<uint8_t>(line.back());
    if (code < kFirstStoredCode || code > kLastStoredCode) {
      Fail(line_number, std::string("character '") + line.back() + "' is outside '!'..']'");
    }
    // try_emplace inserts nothing when the code already has a glyph, and that case is reported as
    // a duplicate.
    auto [slot, inserted] = glyphs.try_emplace(code);
    if (!inserted) Fail(line_number, std::string("second glyph for '") + line.back() + "'");
    current = &slot->second;
    rows_read = 0;
    header_line = line_number;
  }
  // The art ended inside a glyph. The error names the line just past the end, where the missing
  // rows would have been.
  if (current != nullptr) {
    Fail(line_number + 1, "glyph begun on line " + std::to_string(header_line) + " has only " +
                              std::to_string(rows_read) + " of " + std::to_string(kGlyphHeight) +
                              " rows");
  }

  std::vector<uint8_t> blob(kFontHeaderBytes, 0);
  std::copy(kHeaderTag.begin(), kHeaderTag.end(), blob.begin());
  for (const auto& [code, pixels] : glyphs) {
    blob.push_back(code);
    blob.push_back(kGlyphWidth);
    blob.push_back(kGlyphHeight);
    blob.insert(blob.end(), pixels.begin(), pixels.end());
  }
  return blob;
}

}  // namespace content
