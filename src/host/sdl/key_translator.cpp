#include "host/sdl/key_translator.h"

#include <array>

namespace host {

namespace {

// One key of the BIOS's translation tables: the keystroke alone and with Shift, Ctrl or Alt
// (0: the BIOS stores nothing for that combination).
struct KeyRow {
  SDL_Scancode code;
  uint16_t normal, shift, ctrl, alt;
};

// clang-format off
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE,         0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_1,              0x0231, 0x0221, 0x0000, 0x7800},
    {SDL_SCANCODE_2,              0x0332, 0x0340, 0x0300, 0x7900},
    {SDL_SCANCODE_3,              0x0433, 0x0423, 0x0000, 0x7A00},
    {SDL_SCANCODE_4,              0x0534, 0x0524, 0x0000, 0x7B00},
    {SDL_SCANCODE_5,              0x0635, 0x0625, 0x0000, 0x7C00},
    {SDL_SCANCODE_6,              0x0736, 0x075E, 0x071E, 0x7D00},
    {SDL_SCANCODE_7,              0x0837, 0x0826, 0x0000, 0x7E00},
    {SDL_SCANCODE_8,              0x0938, 0x092A, 0x0000, 0x7F00},
    {SDL_SCANCODE_9,              0x0A39, 0x0A28, 0x0000, 0x8000},
    {SDL_SCANCODE_0,              0x0B30, 0x0B29, 0x0000, 0x8100},
    {SDL_SCANCODE_MINUS,          0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS,         0x0D3D, 0x0D2B, 0x0000, 0x8300},
    {SDL_SCANCODE_BACKSPACE,      0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB,            0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_LEFTBRACKET,    0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {SDL_SCANCODE_RIGHTBRACKET,   0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {SDL_SCANCODE_RETURN,         0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_SEMICOLON,      0x273B, 0x273A, 0x0000, 0x2700},
    {SDL_SCANCODE_APOSTROPHE,     0x2827, 0x2822, 0x0000, 0x2800},
    {SDL_SCANCODE_GRAVE,          0x2960, 0x297E, 0x0000, 0x2900},
    {SDL_SCANCODE_BACKSLASH,      0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    // The key left of Enter on ISO keyboards sends the same make code as backslash.
    {SDL_SCANCODE_NONUSHASH,      0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_COMMA,          0x332C, 0x333C, 0x0000, 0x3300},
    {SDL_SCANCODE_PERIOD,         0x342E, 0x343E, 0x0000, 0x3400},
    {SDL_SCANCODE_SLASH,          0x352F, 0x353F, 0x0000, 0x3500},
    {SDL_SCANCODE_SPACE,          0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x565C, 0x567C, 0x0000, 0x0000},
    {SDL_SCANCODE_F11,            0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12,            0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey cursor block: extended reads mark these with E0h as the character.
    {SDL_SCANCODE_INSERT,         0x52E0, 0x52E0, 0x92E0, 0xA200},
    {SDL_SCANCODE_DELETE,         0x53E0, 0x53E0, 0x93E0, 0xA300},
    {SDL_SCANCODE_HOME,           0x47E0, 0x47E0, 0x77E0, 0x9700},
    {SDL_SCANCODE_END,            0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {SDL_SCANCODE_PAGEUP,         0x49E0, 0x49E0, 0x84E0, 0x9900},
    {SDL_SCANCODE_PAGEDOWN,       0x51E0, 0x51E0, 0x76E0, 0xA100},
    {SDL_SCANCODE_UP,             0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {SDL_SCANCODE_DOWN,           0x50E0, 0x50E0, 0x91E0, 0xA000},
    {SDL_SCANCODE_LEFT,           0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {SDL_SCANCODE_RIGHT,          0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {SDL_SCANCODE_KP_DIVIDE,      0xE02F, 0xE02F, 0x9500, 0xA400},
    {SDL_SCANCODE_KP_MULTIPLY,    0x372A, 0x372A, 0x9600, 0x3700},
    {SDL_SCANCODE_KP_MINUS,       0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDL_SCANCODE_KP_PLUS,        0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {SDL_SCANCODE_KP_ENTER,       0xE00D, 0xE00D, 0xE00A, 0xA600},
};

// Letters in SDL's order A..Z: their make codes.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The numeric keypad: digit with Num Lock, cursor key (character 0) without, and with Ctrl.
struct PadRow {
  SDL_Scancode code;
  uint8_t scan;
  char digit;
  uint16_t ctrl;
};
constexpr PadRow kPad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7', 0x7700}, {SDL_SCANCODE_KP_8, 0x48, '8', 0x8D00},
    {SDL_SCANCODE_KP_9, 0x49, '9', 0x8400}, {SDL_SCANCODE_KP_4, 0x4B, '4', 0x7300},
    {SDL_SCANCODE_KP_5, 0x4C, '5', 0x8F00}, {SDL_SCANCODE_KP_6, 0x4D, '6', 0x7400},
    {SDL_SCANCODE_KP_1, 0x4F, '1', 0x7500}, {SDL_SCANCODE_KP_2, 0x50, '2', 0x9100},
    {SDL_SCANCODE_KP_3, 0x51, '3', 0x7600}, {SDL_SCANCODE_KP_0, 0x52, '0', 0x9200},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0x9300},
};

// Code page 437 from 80h to AFh (accented letters, currency, Spanish punctuation).
constexpr std::array<char16_t, 48> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
// clang-format on

struct Cp437Extra {
  char16_t code_point;
  uint8_t cp437;
};
constexpr Cp437Extra kCp437Extra[] = {{0x00DF, 0xE1}, {0x00B5, 0xE6}, {0x00B1, 0xF1},
                                      {0x00F7, 0xF6}, {0x00B0, 0xF8}, {0x00B7, 0xFA},
                                      {0x00B2, 0xFD}, {0x00A7, 0x15}, {0x00B6, 0x14}};

uint16_t Keystroke(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}

bool Printable(uint16_t keystroke) {
  const uint8_t c = static_cast<uint8_t>(keystroke & 0xFF);
  return c >= 0x20 && c < 0x7F;
}

// The first code point of a UTF-8 text, or 0.
char32_t FirstCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  return cp;
}

}  // namespace

std::optional<uint8_t> KeyTranslator::Cp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  for (size_t i = 0; i < kCp437High.size(); ++i) {
    if (kCp437High[i] == code_point) return static_cast<uint8_t>(0x80 + i);
  }
  for (const auto& extra : kCp437Extra) {
    if (extra.code_point == code_point) return extra.cp437;
  }
  return std::nullopt;
}

std::optional<uint16_t> KeyTranslator::BiosKeystroke(SDL_Scancode code, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  auto none_if_zero = [](uint16_t k) -> std::optional<uint16_t> {
    if (k == 0) return std::nullopt;
    return k;
  };

  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    const int letter = code - SDL_SCANCODE_A;
    const uint8_t scan = kLetterScans[static_cast<size_t>(letter)];
    if (alt) return Keystroke(scan, 0);
    if (ctrl) return Keystroke(scan, static_cast<uint8_t>(letter + 1));
    const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
    return Keystroke(scan, static_cast<uint8_t>((upper ? 'A' : 'a') + letter));
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
    const int n = code - SDL_SCANCODE_F1;
    const int scan = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Keystroke(static_cast<uint8_t>(scan + n), 0);
  }
  for (const PadRow& pad : kPad) {
    if (pad.code != code) continue;
    if (alt) return std::nullopt;  // Alt with keypad digits composes a character code
    if (ctrl) return pad.ctrl;
    const bool digits = shift != ((modifiers & KMOD_NUM) != 0);
    return Keystroke(pad.scan, digits ? static_cast<uint8_t>(pad.digit) : 0);
  }
  for (const KeyRow& row : kKeys) {
    if (row.code != code) continue;
    if (alt) return none_if_zero(row.alt);
    if (ctrl) return none_if_zero(row.ctrl);
    if (shift) return none_if_zero(row.shift);
    return none_if_zero(row.normal);
  }
  return std::nullopt;
}

void KeyTranslator::OnKeyDown(const SDL_Keysym& key, bool repeat, const Sink& sink) {
  Flush(sink);
  const uint16_t mod = key.mod;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const SDL_Scancode code = key.scancode;

  // The host's keys. Held down they do not repeat.
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  if ((enter && alt) || code == SDL_SCANCODE_F11) {
    if (!repeat) sink({HostAction::Kind::kToggleFullscreen});
    return;
  }
  if (code == SDL_SCANCODE_F12) {
    if (!repeat) sink({HostAction::Kind::kScreenshot});
    return;
  }
  if (ctrl &&
      (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK || key.sym == SDLK_PAUSE)) {
    if (!repeat) sink({HostAction::Kind::kBreak});
    return;
  }

  const std::optional<uint16_t> keystroke = BiosKeystroke(code, mod);
  // A key that types a character waits for the layout's text. AltGr (right Alt) is how many
  // layouts type their third level, so it waits too and falls back to the Alt keystroke.
  const std::optional<uint16_t> typed =
      BiosKeystroke(code, static_cast<uint16_t>(mod & ~KMOD_RALT));
  if (!ctrl && (mod & KMOD_LALT) == 0 && typed && Printable(*typed)) {
    pending_ = Pending{static_cast<uint8_t>(*typed >> 8), keystroke};
    return;
  }
  if (keystroke) sink({HostAction::Kind::kKeystroke, *keystroke});
}

void KeyTranslator::OnText(std::string_view utf8, const Sink& sink) {
  // Text that follows no typing key (an input method, or Alt with a letter, which the BIOS has
  // already answered without a character) adds nothing.
  if (!pending_) return;
  const Pending key = *pending_;
  pending_.reset();
  if (const auto c = Cp437(FirstCodePoint(utf8))) {
    sink({HostAction::Kind::kKeystroke, Keystroke(key.scan, *c)});
  } else if (key.fallback) {
    sink({HostAction::Kind::kKeystroke, *key.fallback});
  }
}

void KeyTranslator::Flush(const Sink& sink) {
  if (!pending_) return;
  const Pending key = *pending_;
  pending_.reset();
  if (key.fallback) sink({HostAction::Kind::kKeystroke, *key.fallback});
}

}  // namespace host
