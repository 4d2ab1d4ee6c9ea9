/*
 * Turns a key and its shift states into what the BIOS keyboard interrupt would do, by looking the
 * key up in one table of per-key keystrokes. TranslateKey first catches Ctrl-Break, then finds the
 * key's row and prefers a character the host's layout typed, mapped into code page 437, over the
 * table's own low byte. If there is no such character, it picks a column: Alt (or AltGr) over
 * Ctrl, and Ctrl over the plain/shifted pair that Unmodified chooses. TypesCharacter applies the
 * same plain/shifted choice so that a host knows when to wait for the layout's text.
 */
#include "pc/bios_keystroke.h"

#include <optional>

#include "pc/code_page_437.h"

namespace pc {

namespace {

// Which lock swaps a key's plain and shifted keystrokes: Caps Lock the letters', Num Lock the
// keypad's (digits or cursor keys).
enum class Lock : uint8_t { kNone, kCaps, kNum };

// One key of the BIOS's tables: its keystroke alone, with Shift, with Ctrl and with Alt
// (0: the BIOS stores nothing for that combination). Alt outranks Ctrl, Ctrl outranks Shift.
struct Row {
  // Find returns the first row with a matching key, so a key listed twice would only ever use its
  // first row.
  Key key;
  // A zero in any column becomes KeyEffect kNothing through Keystroke, not a zero keystroke in the
  // buffer.
  uint16_t plain, shift, ctrl, alt;
  // Read only by Unmodified: the lock never changes the Ctrl or Alt column.
  Lock lock;
};

// Short names that keep the table's lock column aligned; the keypad rows spell Lock::kNum in full.
constexpr Lock N = Lock::kNone;
constexpr Lock C = Lock::kCaps;

// clang-format off
constexpr Row kTable[] = {
    {Key::kEscape,         0x011B, 0x011B, 0x011B, 0x0100, N},
    {Key::k1,              0x0231, 0x0221, 0x0000, 0x7800, N},
    {Key::k2,              0x0332, 0x0340, 0x0300, 0x7900, N},
    {Key::k3,              0x0433, 0x0423, 0x0000, 0x7A00, N},
    {Key::k4,              0x0534, 0x0524, 0x0000, 0x7B00, N},
    {Key::k5,              0x0635, 0x0625, 0x0000, 0x7C00, N},
    {Key::k6,              0x0736, 0x075E, 0x071E, 0x7D00, N},
    {Key::k7,              0x0837, 0x0826, 0x0000, 0x7E00, N},
    {Key::k8,              0x0938, 0x092A, 0x0000, 0x7F00, N},
    {Key::k9,              0x0A39, 0x0A28, 0x0000, 0x8000, N},
    {Key::k0,              0x0B30, 0x0B29, 0x0000, 0x8100, N},
    {Key::kMinus,          0x0C2D, 0x0C5F, 0x0C1F, 0x8200, N},
    {Key::kEquals,         0x0D3D, 0x0D2B, 0x0000, 0x8300, N},
    {Key::kBackspace,      0x0E08, 0x0E08, 0x0E7F, 0x0E00, N},
    {Key::kTab,            0x0F09, 0x0F00, 0x9400, 0xA500, N},
    {Key::kQ,              0x1071, 0x1051, 0x1011, 0x1000, C},
    {Key::kW,              0x1177, 0x1157, 0x1117, 0x1100, C},
    {Key::kE,              0x1265, 0x1245, 0x1205, 0x1200, C},
    {Key::kR,              0x1372, 0x1352, 0x1312, 0x1300, C},
    {Key::kT,              0x1474, 0x1454, 0x1414, 0x1400, C},
    {Key::kY,              0x1579, 0x1559, 0x1519, 0x1500, C},
    {Key::kU,              0x1675, 0x1655, 0x1615, 0x1600, C},
    {Key::kI,              0x1769, 0x1749, 0x1709, 0x1700, C},
    {Key::kO,              0x186F, 0x184F, 0x180F, 0x1800, C},
    {Key::kP,              0x1970, 0x1950, 0x1910, 0x1900, C},
    {Key::kLeftBracket,    0x1A5B, 0x1A7B, 0x1A1B, 0x1A00, N},
    {Key::kRightBracket,   0x1B5D, 0x1B7D, 0x1B1D, 0x1B00, N},
    {Key::kEnter,          0x1C0D, 0x1C0D, 0x1C0A, 0x1C00, N},
    {Key::kA,              0x1E61, 0x1E41, 0x1E01, 0x1E00, C},
    {Key::kS,              0x1F73, 0x1F53, 0x1F13, 0x1F00, C},
    {Key::kD,              0x2064, 0x2044, 0x2004, 0x2000, C},
    {Key::kF,              0x2166, 0x2146, 0x2106, 0x2100, C},
    {Key::kG,              0x2267, 0x2247, 0x2207, 0x2200, C},
    {Key::kH,              0x2368, 0x2348, 0x2308, 0x2300, C},
    {Key::kJ,              0x246A, 0x244A, 0x240A, 0x2400, C},
    {Key::kK,              0x256B, 0x254B, 0x250B, 0x2500, C},
    {Key::kL,              0x266C, 0x264C, 0x260C, 0x2600, C},
    {Key::kSemicolon,      0x273B, 0x273A, 0x0000, 0x2700, N},
    {Key::kApostrophe,     0x2827, 0x2822, 0x0000, 0x2800, N},
    {Key::kGrave,          0x2960, 0x297E, 0x0000, 0x2900, N},
    {Key::kBackslash,      0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, N},
    {Key::kZ,              0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, C},
    {Key::kX,              0x2D78, 0x2D58, 0x2D18, 0x2D00, C},
    {Key::kC,              0x2E63, 0x2E43, 0x2E03, 0x2E00, C},
    {Key::kV,              0x2F76, 0x2F56, 0x2F16, 0x2F00, C},
    {Key::kB,              0x3062, 0x3042, 0x3002, 0x3000, C},
    {Key::kN,              0x316E, 0x314E, 0x310E, 0x3100, C},
    {Key::kM,              0x326D, 0x324D, 0x320D, 0x3200, C},
    {Key::kComma,          0x332C, 0x333C, 0x0000, 0x3300, N},
    {Key::kPeriod,         0x342E, 0x343E, 0x0000, 0x3400, N},
    {Key::kSlash,          0x352F, 0x353F, 0x0000, 0x3500, N},
    {Key::kKeypadMultiply, 0x372A, 0x372A, 0x9600, 0x3700, N},
    {Key::kSpace,          0x3920, 0x3920, 0x3920, 0x3920, N},
    {Key::kF1,             0x3B00, 0x5400, 0x5E00, 0x6800, N},
    {Key::kF2,             0x3C00, 0x5500, 0x5F00, 0x6900, N},
    {Key::kF3,             0x3D00, 0x5600, 0x6000, 0x6A00, N},
    {Key::kF4,             0x3E00, 0x5700, 0x6100, 0x6B00, N},
    {Key::kF5,             0x3F00, 0x5800, 0x6200, 0x6C00, N},
    {Key::kF6,             0x4000, 0x5900, 0x6300, 0x6D00, N},
    {Key::kF7,             0x4100, 0x5A00, 0x6400, 0x6E00, N},
    {Key::kF8,             0x4200, 0x5B00, 0x6500, 0x6F00, N},
    {Key::kF9,             0x4300, 0x5C00, 0x6600, 0x7000, N},
    {Key::kF10,            0x4400, 0x5D00, 0x6700, 0x7100, N},
    // The keypad: Num Lock gives the digits; Alt with a digit composes a character code.
    {Key::kKeypad7,        0x4700, 0x4737, 0x7700, 0x0000, Lock::kNum},
    {Key::kKeypad8,        0x4800, 0x4838, 0x8D00, 0x0000, Lock::kNum},
    {Key::kKeypad9,        0x4900, 0x4939, 0x8400, 0x0000, Lock::kNum},
    {Key::kKeypadMinus,    0x4A2D, 0x4A2D, 0x8E00, 0x4A00, N},
    {Key::kKeypad4,        0x4B00, 0x4B34, 0x7300, 0x0000, Lock::kNum},
    {Key::kKeypad5,        0x4C00, 0x4C35, 0x8F00, 0x0000, Lock::kNum},
    {Key::kKeypad6,        0x4D00, 0x4D36, 0x7400, 0x0000, Lock::kNum},
    {Key::kKeypadPlus,     0x4E2B, 0x4E2B, 0x9000, 0x4E00, N},
    {Key::kKeypad1,        0x4F00, 0x4F31, 0x7500, 0x0000, Lock::kNum},
    {Key::kKeypad2,        0x5000, 0x5032, 0x9100, 0x0000, Lock::kNum},
    {Key::kKeypad3,        0x5100, 0x5133, 0x7600, 0x0000, Lock::kNum},
    {Key::kKeypad0,        0x5200, 0x5230, 0x9200, 0x0000, Lock::kNum},
    {Key::kKeypadPeriod,   0x5300, 0x532E, 0x9300, 0x0000, Lock::kNum},
    {Key::kIso,            0x565C, 0x567C, 0x0000, 0x0000, N},
    {Key::kF11,            0x8500, 0x8700, 0x8900, 0x8B00, N},
    {Key::kF12,            0x8600, 0x8800, 0x8A00, 0x8C00, N},
    // The enhanced keyboard's own keys: extended reads mark the grey ones with E0h.
    {Key::kKeypadEnter,    0xE00D, 0xE00D, 0xE00A, 0xA600, N},
    {Key::kKeypadDivide,   0xE02F, 0xE02F, 0x9500, 0xA400, N},
    {Key::kPrintScreen,    0x0000, 0x0000, 0x7200, 0x0000, N},
    {Key::kHome,           0x47E0, 0x47E0, 0x77E0, 0x9700, N},
    {Key::kUp,             0x48E0, 0x48E0, 0x8DE0, 0x9800, N},
    {Key::kPageUp,         0x49E0, 0x49E0, 0x84E0, 0x9900, N},
    {Key::kLeft,           0x4BE0, 0x4BE0, 0x73E0, 0x9B00, N},
    {Key::kRight,          0x4DE0, 0x4DE0, 0x74E0, 0x9D00, N},
    {Key::kEnd,            0x4FE0, 0x4FE0, 0x75E0, 0x9F00, N},
    {Key::kDown,           0x50E0, 0x50E0, 0x91E0, 0xA000, N},
    {Key::kPageDown,       0x51E0, 0x51E0, 0x76E0, 0xA100, N},
    {Key::kInsert,         0x52E0, 0x52E0, 0x92E0, 0xA200, N},
    {Key::kDelete,         0x53E0, 0x53E0, 0x93E0, 0xA300, N},
};
// clang-format on

const Row* Find(Key key) {
  // Linear search over the whole table on every call; the order of the rows does not matter to the
  // lookup.
  for (const Row& row : kTable) {
    if (row.key == key) return &row;
  }
  // Keys without a row, such as the shift and lock keys, end up as kNothing in TranslateKey.
  return nullptr;
}

// The keystroke of a row without Ctrl and Alt: plain or shifted, the lock swapping the two.
uint16_t Unmodified(const Row& row, const Shifts& shifts) {
  // The lock reverses Shift rather than forcing the shifted column: for kQ with Shift and Caps
  // Lock both on, shifted goes true, then false, and the plain column is returned.
  bool shifted = shifts.shift;
  if (row.lock == Lock::kCaps && shifts.caps_lock) shifted = !shifted;
  // For the keypad digits, Num Lock without Shift gives the shift column, and Num Lock with Shift
  // gives back the plain column.
  if (row.lock == Lock::kNum && shifts.num_lock) shifted = !shifted;
  return shifted ? row.shift : row.plain;
}

// Only the low byte counts, so rows whose low byte is 00h or E0h (function and grey cursor keys)
// never count as typing.
bool Printable(uint16_t keystroke) {
  const uint8_t c = static_cast<uint8_t>(keystroke & 0xFF);
  return c >= 0x20 && c < 0x7F;
}

KeyEffect Keystroke(uint16_t keystroke) {
  // Keeps a missing table entry, such as Ctrl with k1 (0000h), from reaching the buffer as a
  // keystroke.
  if (keystroke == 0) return {};
  return {KeyEffect::Kind::kKeystroke, keystroke};
}

}  // namespace

// Only Ctrl and Alt turn typing off here; AltGr does not, so an AltGr key can still take the
// layout's character in TranslateKey.
bool TypesCharacter(Key key, const Shifts& shifts) {
  if (shifts.ctrl || shifts.alt) return false;
  const Row* row = Find(key);
  return row != nullptr && Printable(Unmodified(*row, shifts));
}

// The order of the checks sets precedence: Break, then an unknown key, then the layout's
// character, then Alt/AltGr, Ctrl and finally the unmodified column.
KeyEffect TranslateKey(Key key, const Shifts& shifts, char32_t typed) {
  // Break is Ctrl with Scroll Lock, where the first keyboards had it; the enhanced keyboard's
  // Ctrl+Pause sends Scroll Lock's code (with E0h) for it.
  if (shifts.ctrl && (key == Key::kScrollLock || key == Key::kPause)) {
    // Break carries no keystroke, and it is checked before Find because neither Scroll Lock nor
    // Pause has a table row.
    return {KeyEffect::Kind::kBreak, 0};
  }
  const Row* row = Find(key);
  if (row == nullptr) return {};  // the shift and lock keys, Pause
  // The layout's character is used only when the key would type a printable character on its own,
  // with neither Ctrl nor Alt held.
  if (typed != 0 && TypesCharacter(key, shifts)) {
    // A character outside code page 437 falls through to the table's US value for the same shift
    // states.
    if (const std::optional<uint8_t> c = Cp437(typed)) {
      // The scan code (high byte) stays the one of the physical key's unmodified keystroke, and
      // only the character byte is replaced.
      return Keystroke(static_cast<uint16_t>((Unmodified(*row, shifts) & 0xFF00) | *c));
    }
  }
  // AltGr reads the Alt column here, but only after the layout-character branch above has declined
  // the key.
  if (shifts.alt || shifts.alt_gr) return Keystroke(row->alt);
  if (shifts.ctrl) return Keystroke(row->ctrl);
  return Keystroke(Unmodified(*row, shifts));
}

}  // namespace pc
