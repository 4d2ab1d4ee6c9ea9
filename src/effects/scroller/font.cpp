#include "effects/scroller/font.h"

#include <cstddef>
#include <cstring>

#include "effects/scroller/font_blob.h"

namespace scroller {

namespace {

constexpr size_t kBlobHeaderBytes = 20;

}  // namespace

void Font::LoadFont() {
  const uint8_t* read = FontBlob.data() + kBlobHeaderBytes;
  const uint8_t* const end = FontBlob.data() + FontBlob.size();
  while (read != end) {
    const uint8_t code = read[0];
    const uint8_t width = read[1];
    const uint8_t height = read[2];
    read += 3;
    const uint32_t size = uint32_t{width} * height;
    // The blob holds only codes of the table, each once; anything else is skipped rather than
    // written past the table or leaked.
    if (InTable(code)) {
      Glyph& glyph = Entry(code);
      if (glyph.allocated) runtime_.FreeMem(glyph.pixels, uint32_t{glyph.width} * glyph.height);
      glyph.pixels = runtime_.GetMem(size);
      glyph.width = width;
      glyph.height = height;
      glyph.allocated = 1;
      std::memcpy(glyph.pixels, read, size);
    }
    read += size;
  }

  // The blob has no space: it gets a blank cell the size of "A".
  Glyph& space = Entry(' ');
  if (!space.allocated) {
    const Glyph& a = Entry('A');
    const uint32_t size = uint32_t{a.width} * a.height;
    space.pixels = runtime_.GetMem(size);
    std::memset(space.pixels, 0, size);
    space.width = a.width;
    space.height = a.height;
    space.allocated = 1;
  }
}

void Font::FreeFont() {
  for (Glyph& glyph : GlyphTable) {
    if (!glyph.allocated) continue;
    runtime_.FreeMem(glyph.pixels, uint32_t{glyph.width} * glyph.height);
    glyph.pixels = nullptr;
    glyph.allocated = 0;
  }
}

void Font::DrawGlyph(int16_t x, int16_t y, uint8_t code, uint8_t* destination,
                     uint16_t stride) const {
  if (!InTable(code)) return;
  const Glyph& glyph = Entry(code);
  const uint8_t* source = glyph.pixels;
  for (int r = 0; r < glyph.height; ++r) {
    uint8_t* row = destination + (ptrdiff_t{y} + r) * stride + x;
    for (int c = 0; c < glyph.width; ++c) {
      const uint8_t p = *source++;
      if (p != 0) row[c] = static_cast<uint8_t>(p + kShadeBase);
    }
  }
}

}  // namespace scroller
