// The BIOS's keystrokes for every key of an enhanced keyboard with every shift state, held
// against the tables of the IBM AT BIOS's int 16h function 10h (scan code high, character low).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/bios_keystroke.h"
#include "pc/code_page_437.h"

namespace pc {
namespace {

// A key's keystrokes alone, with Shift, Ctrl and Alt, as the BIOS tables list them in hex;
// "----": the BIOS stores nothing.
struct Listed {
  Key key;
  const char* keystrokes;
};

// The keys that the tests below do not derive from the keyboard's rows.
const Listed kListed[] = {
    {Key::kEscape, "011B 011B 011B 0100"},
    {Key::k2, "0332 0340 0300 7900"},  // Ctrl+2 is NUL
    {Key::k6, "0736 075E 071E 7D00"},  // Ctrl+6 is RS
    {Key::kMinus, "0C2D 0C5F 0C1F 8200"},
    {Key::kEquals, "0D3D 0D2B ---- 8300"},
    {Key::kBackspace, "0E08 0E08 0E7F 0E00"},
    {Key::kTab, "0F09 0F00 9400 A500"},
    {Key::kLeftBracket, "1A5B 1A7B 1A1B 1A00"},
    {Key::kRightBracket, "1B5D 1B7D 1B1D 1B00"},
    {Key::kEnter, "1C0D 1C0D 1C0A 1C00"},
    {Key::kSemicolon, "273B 273A ---- 2700"},
    {Key::kApostrophe, "2827 2822 ---- 2800"},
    {Key::kGrave, "2960 297E ---- 2900"},
    {Key::kBackslash, "2B5C 2B7C 2B1C 2B00"},
    {Key::kComma, "332C 333C ---- 3300"},
    {Key::kPeriod, "342E 343E ---- 3400"},
    {Key::kSlash, "352F 353F ---- 3500"},
    {Key::kSpace, "3920 3920 3920 3920"},
    {Key::kIso, "565C 567C ---- ----"},
    {Key::kF11, "8500 8700 8900 8B00"},
    {Key::kF12, "8600 8800 8A00 8C00"},
    {Key::kKeypadMultiply, "372A 372A 9600 3700"},
    {Key::kKeypadMinus, "4A2D 4A2D 8E00 4A00"},
    {Key::kKeypadPlus, "4E2B 4E2B 9000 4E00"},
    {Key::kKeypadDivide, "E02F E02F 9500 A400"},
    {Key::kKeypadEnter, "E00D E00D E00A A600"},
    // The keypad with Num Lock off; Alt with a digit composes a character code instead.
    {Key::kKeypad7, "4700 4737 7700 ----"},
    {Key::kKeypad8, "4800 4838 8D00 ----"},
    {Key::kKeypad9, "4900 4939 8400 ----"},
    {Key::kKeypad4, "4B00 4B34 7300 ----"},
    {Key::kKeypad5, "4C00 4C35 8F00 ----"},
    {Key::kKeypad6, "4D00 4D36 7400 ----"},
    {Key::kKeypad1, "4F00 4F31 7500 ----"},
    {Key::kKeypad2, "5000 5032 9100 ----"},
    {Key::kKeypad3, "5100 5133 7600 ----"},
    {Key::kKeypad0, "5200 5230 9200 ----"},
    {Key::kKeypadPeriod, "5300 532E 9300 ----"},
    // The grey cursor block: E0h as the character tells them from the keypad's.
    {Key::kHome, "47E0 47E0 77E0 9700"},
    {Key::kUp, "48E0 48E0 8DE0 9800"},
    {Key::kPageUp, "49E0 49E0 84E0 9900"},
    {Key::kLeft, "4BE0 4BE0 73E0 9B00"},
    {Key::kRight, "4DE0 4DE0 74E0 9D00"},
    {Key::kEnd, "4FE0 4FE0 75E0 9F00"},
    {Key::kDown, "50E0 50E0 91E0 A000"},
    {Key::kPageDown, "51E0 51E0 76E0 A100"},
    {Key::kInsert, "52E0 52E0 92E0 A200"},
    {Key::kDelete, "53E0 53E0 93E0 A300"},
    {Key::kPrintScreen, "---- ---- 7200 ----"},
};

// The expected keystrokes of one key: alone, Shift, Ctrl, Alt (0: none).
struct Expected {
  Key key;
  uint16_t by_shift[4];
};

uint16_t Word(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

std::vector<Expected> BiosTable() {
  std::vector<Expected> table;
  for (const Listed& l : kListed) {
    Expected e{l.key, {}};
    for (int i = 0; i < 4; ++i) {
      unsigned value = 0;
      std::sscanf(l.keystrokes + 5 * i, "%4x", &value);
      e.by_shift[i] = static_cast<uint16_t>(value);
    }
    table.push_back(e);
  }
  // The letters by their rows on the keyboard: Ctrl gives the control character, Alt none.
  const struct {
    const char* letters;
    int first_scan;
  } rows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i] != 0; ++i) {
      const int scan = row.first_scan + i;
      const char upper = row.letters[i];
      table.push_back({static_cast<Key>(scan),
                       {Word(scan, upper - 'A' + 'a'), Word(scan, upper), Word(scan, upper - '@'),
                        Word(scan, 0)}});
    }
  }
  // The digits without 2 and 6: Alt+1 is 7800h and onwards; Ctrl gives nothing.
  const char* shifted = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    const int scan = 0x02 + i;
    if (scan == 0x03 || scan == 0x07) continue;
    table.push_back({static_cast<Key>(scan),
                     {Word(scan, "1234567890"[i]), Word(scan, shifted[i]), 0, Word(0x78 + i, 0)}});
  }
  // F1 to F10: 3Bh on, Shift 54h on, Ctrl 5Eh on, Alt 68h on, no character.
  for (int i = 0; i < 10; ++i) {
    table.push_back({static_cast<Key>(0x3B + i),
                     {Word(0x3B + i, 0), Word(0x54 + i, 0), Word(0x5E + i, 0), Word(0x68 + i, 0)}});
  }
  return table;
}

std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

KeyEffect Stroke(uint16_t keystroke) {
  if (keystroke == 0) return {};
  return {KeyEffect::Kind::kKeystroke, keystroke};
}

TEST(BiosKeystroke, EveryKeyWithEveryShiftStateAsTheBiosTablesGiveIt) {
  const std::vector<Expected> table = BiosTable();
  for (const Expected& e : table) {
    SCOPED_TRACE("key " + Hex(static_cast<uint16_t>(e.key)));
    const uint16_t plain = e.by_shift[0], shift = e.by_shift[1], ctrl = e.by_shift[2],
                   alt = e.by_shift[3];
    EXPECT_EQ(TranslateKey(e.key, {}), Stroke(plain));
    EXPECT_EQ(TranslateKey(e.key, {.shift = true}), Stroke(shift));
    EXPECT_EQ(TranslateKey(e.key, {.ctrl = true}), Stroke(ctrl));
    EXPECT_EQ(TranslateKey(e.key, {.alt = true}), Stroke(alt));
    // Alt outranks Ctrl and Shift, Ctrl outranks Shift; AltGr is Alt to the BIOS.
    EXPECT_EQ(TranslateKey(e.key, {.shift = true, .ctrl = true, .alt = true}), Stroke(alt));
    EXPECT_EQ(TranslateKey(e.key, {.shift = true, .ctrl = true}), Stroke(ctrl));
    EXPECT_EQ(TranslateKey(e.key, {.alt_gr = true}), Stroke(alt));
    // Caps Lock swaps the letters' cases, Num Lock the keypad's digits and cursor keys; each
    // leaves every other key alone, and Ctrl and Alt too.
    const uint8_t character = static_cast<uint8_t>(plain & 0xFF);
    const bool letter = character >= 'a' && character <= 'z';
    const bool keypad_digit = (plain & 0xFF) == 0 && (shift & 0xFF) != 0;
    for (const bool caps : {false, true}) {
      for (const bool num : {false, true}) {
        const bool swapped = (letter && caps) || (keypad_digit && num);
        const Shifts locks{.caps_lock = caps, .num_lock = num};
        Shifts shifted = locks;
        shifted.shift = true;
        Shifts ctrl_locks = locks;
        ctrl_locks.ctrl = true;
        EXPECT_EQ(TranslateKey(e.key, locks), Stroke(swapped ? shift : plain));
        EXPECT_EQ(TranslateKey(e.key, shifted), Stroke(swapped ? plain : shift));
        EXPECT_EQ(TranslateKey(e.key, ctrl_locks), Stroke(ctrl));
      }
    }
  }
}

TEST(BiosKeystroke, ShiftAndLockKeysAndPausePutNothingInTheBuffer) {
  for (const Key key :
       {Key::kLeftShift, Key::kRightShift, Key::kLeftCtrl, Key::kRightCtrl, Key::kLeftAlt,
        Key::kRightAlt, Key::kCapsLock, Key::kNumLock, Key::kScrollLock, Key::kPause}) {
    for (const Shifts& shifts : {Shifts{}, Shifts{.shift = true}, Shifts{.alt = true}}) {
      EXPECT_EQ(TranslateKey(key, shifts), KeyEffect{}) << Hex(static_cast<uint16_t>(key));
    }
  }
}

TEST(BiosKeystroke, CtrlWithScrollLockOrPauseIsTheBreak) {
  const KeyEffect kBreak{KeyEffect::Kind::kBreak, 0};
  EXPECT_EQ(TranslateKey(Key::kPause, {.ctrl = true}), kBreak);
  EXPECT_EQ(TranslateKey(Key::kScrollLock, {.ctrl = true}), kBreak);
  EXPECT_EQ(TranslateKey(Key::kScrollLock, {.shift = true, .ctrl = true}), kBreak);
}

TEST(BiosKeystroke, TheLayoutsCharacterRidesOnTheKeysScanCode) {
  const struct {
    Key key;
    Shifts shifts;
    char32_t typed;
    uint16_t keystroke;
  } cases[] = {
      {Key::kY, {}, U'z', 0x157A},                        // a German keyboard's Z
      {Key::k7, {.shift = true}, U'/', 0x082F},           // German Shift+7
      {Key::kSemicolon, {}, U'\u00F6', 0x2794},           // o umlaut: 94h in code page 437
      {Key::kQ, {.alt_gr = true}, U'@', 0x1040},          // AltGr types a layout's third level
      {Key::kA, {}, U'\u20AC', 0x1E61},                   // no euro in the code page: US value
      {Key::kA, {.alt = true}, U'a', 0x1E00},             // Alt: the BIOS's own answer
      {Key::kC, {.ctrl = true}, U'c', 0x2E03},            // Ctrl too
      {Key::kEnter, {}, U'\r', 0x1C0D},                   // keys that type no character
      {Key::kKeypad8, {}, U'8', 0x4800},                  // the keypad's cursor key
      {Key::kKeypad8, {.num_lock = true}, U'8', 0x4838},  // and its digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateKey(c.key, c.shifts, c.typed), Stroke(c.keystroke))
        << Hex(static_cast<uint16_t>(c.key)) << " typing " << static_cast<uint32_t>(c.typed);
  }
  EXPECT_TRUE(TypesCharacter(Key::kQ, {.alt_gr = true}));
  EXPECT_TRUE(TypesCharacter(Key::kSpace, {}));
  EXPECT_FALSE(TypesCharacter(Key::kQ, {.alt = true}));
  EXPECT_FALSE(TypesCharacter(Key::kTab, {}));
  EXPECT_FALSE(TypesCharacter(Key::kUp, {}));
  EXPECT_FALSE(TypesCharacter(Key::kLeftShift, {}));
}

TEST(Cp437, AsciiAndTheLettersKeybLayoutsType) {
  EXPECT_EQ(Cp437(U'a'), 0x61);
  EXPECT_EQ(Cp437(U'~'), 0x7E);
  EXPECT_EQ(Cp437(U'\u00E4'), 0x84);  // a umlaut
  EXPECT_EQ(Cp437(U'\u00C7'), 0x80);
  EXPECT_EQ(Cp437(U'\u00BB'), 0xAF);
  EXPECT_EQ(Cp437(U'\u00DF'), 0xE1);           // sharp s
  EXPECT_EQ(Cp437(U'\u00A7'), 0x15);           // section sign
  EXPECT_FALSE(Cp437(U'\u20AC').has_value());  // euro: not in the code page
  EXPECT_FALSE(Cp437(U'\n').has_value());
}

}  // namespace
}  // namespace pc
