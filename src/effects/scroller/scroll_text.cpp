#include "effects/scroller/scroll_text.h"

#include <string_view>

namespace scroller {

constexpr char ScrollText[kScrollTextLength + 1] =
    "WELCOME TO THE FIRST INTRO OF VELMORA, PRODUCTION NUMBER 1. VELMORA IS A SMALL DEMO GROUP OF "
    "CODERS, GRAPHICIANS AND A MUSICIAN: KORVEN, MIRA, DUSK AND NYX. CODE BY KORVEN, GFX BY MIRA "
    "AND DUSK, MUSIC BY NYX. FIVE HUNDRED STARS, A SPINNING LOGO AND THE SMOOTHEST SCROLLER - NOT "
    "BAD FOR A START. VISIT US AT HTTP://VELMORA.EXAMPLE/ FOR ALL OUR MUSIC FILES. MEGA GREETINGS "
    "TO ALL SCENERS. VELMORA SIGNING OFF...        ";

// A shorter literal would be padded with zeros, which the scroller would show as blank cells.
static_assert(std::string_view(ScrollText).size() == kScrollTextLength);

}  // namespace scroller
