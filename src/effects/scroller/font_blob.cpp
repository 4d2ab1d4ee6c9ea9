/*
 * Defines FontBlob from the generated byte list in font_blob.inc.
 */
#include "effects/scroller/font_blob.h"

namespace scroller {

// A shorter list is zero-padded to kFontBlobBytes; a longer one fails to compile.
const std::array<uint8_t, kFontBlobBytes> FontBlob = {
#include "effects/scroller/font_blob.inc"
};

}  // namespace scroller
