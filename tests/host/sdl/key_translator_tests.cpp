// Key presses in the window as BIOS keystrokes, and the host's own keys.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/key_translator.h"

namespace host {
namespace {

TEST(BiosKeystroke, ScanCodeAndCharacterAsInt16hFunction10hReturnsThem) {
  struct Case {
    SDL_Scancode code;
    uint16_t mod;
    uint16_t keystroke;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
      {SDL_SCANCODE_RETURN, KMOD_LCTRL, 0x1C0A},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},
      {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},  // Shift undoes Caps Lock
      {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
      {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
      {SDL_SCANCODE_Q, KMOD_NONE, 0x1071},
      {SDL_SCANCODE_Z, KMOD_NONE, 0x2C7A},
      {SDL_SCANCODE_M, KMOD_NONE, 0x326D},
      {SDL_SCANCODE_1, KMOD_NONE, 0x0231},
      {SDL_SCANCODE_2, KMOD_LSHIFT, 0x0340},
      {SDL_SCANCODE_0, KMOD_LALT, 0x8100},
      {SDL_SCANCODE_6, KMOD_LCTRL, 0x071E},
      {SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x353F},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
      {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
      {SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
      {SDL_SCANCODE_F1, KMOD_LCTRL, 0x5E00},
      {SDL_SCANCODE_F10, KMOD_LALT, 0x7100},
      {SDL_SCANCODE_UP, KMOD_NONE, 0x48E0},  // grey cursor keys carry E0h
      {SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x73E0},
      {SDL_SCANCODE_DELETE, KMOD_NONE, 0x53E0},
      {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},  // keypad without Num Lock: cursor key
      {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0xE00D},
      {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 0xE02F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << SDL_GetScancodeName(c.code) << " mod " << c.mod);
    const auto k = KeyTranslator::BiosKeystroke(c.code, c.mod);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(*k, c.keystroke);
  }
}

TEST(BiosKeystroke, KeysThatPutNothingInTheBuffer) {
  for (SDL_Scancode code : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
                            SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR,
                            SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PAUSE, SDL_SCANCODE_LGUI}) {
    EXPECT_FALSE(KeyTranslator::BiosKeystroke(code, KMOD_NONE).has_value())
        << SDL_GetScancodeName(code);
  }
  EXPECT_FALSE(KeyTranslator::BiosKeystroke(SDL_SCANCODE_1, KMOD_LCTRL).has_value());
  EXPECT_FALSE(KeyTranslator::BiosKeystroke(SDL_SCANCODE_KP_5, KMOD_LALT).has_value());
}

TEST(Cp437, AsciiAndTheLettersKeybLayoutsType) {
  EXPECT_EQ(KeyTranslator::Cp437(U'a'), 0x61);
  EXPECT_EQ(KeyTranslator::Cp437(U'~'), 0x7E);
  EXPECT_EQ(KeyTranslator::Cp437(U'\u00E4'), 0x84);  // a umlaut
  EXPECT_EQ(KeyTranslator::Cp437(U'\u00C7'), 0x80);
  EXPECT_EQ(KeyTranslator::Cp437(U'\u00BB'), 0xAF);
  EXPECT_EQ(KeyTranslator::Cp437(U'\u00DF'), 0xE1);           // sharp s
  EXPECT_EQ(KeyTranslator::Cp437(U'\u00A7'), 0x15);           // section sign
  EXPECT_FALSE(KeyTranslator::Cp437(U'\u20AC').has_value());  // euro: not in the code page
  EXPECT_FALSE(KeyTranslator::Cp437(U'\n').has_value());
}

class KeyTranslatorEvents : public ::testing::Test {
 protected:
  void Down(SDL_Scancode code, uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Keysym key{};
    key.scancode = code;
    key.sym = SDL_GetKeyFromScancode(code);
    key.mod = mod;
    keys_.OnKeyDown(key, repeat, sink_);
  }
  void Text(const char* utf8) { keys_.OnText(utf8, sink_); }
  void Flush() { keys_.Flush(sink_); }
  static HostAction Key(uint16_t k) { return {HostAction::Kind::kKeystroke, k}; }
  static HostAction Host(HostAction::Kind kind) { return {kind, 0}; }

  KeyTranslator keys_;
  std::vector<HostAction> out_;
  KeyTranslator::Sink sink_ = [this](const HostAction& a) { out_.push_back(a); };
};

TEST_F(KeyTranslatorEvents, TypingKeyTakesItsCharacterFromTheLayoutsText) {
  // A German keyboard: the key at the US Y position types 'z'; Shift+7 types '/'.
  Down(SDL_SCANCODE_Y);
  EXPECT_TRUE(out_.empty());  // held for its text
  Text("z");
  Down(SDL_SCANCODE_7, KMOD_LSHIFT);
  Text("/");
  Down(SDL_SCANCODE_SEMICOLON);
  Text("\xC3\xB6");  // o umlaut, 0x94 in code page 437
  EXPECT_EQ(out_, (std::vector<HostAction>{Key(0x157A), Key(0x082F), Key(0x2794)}));
}

TEST_F(KeyTranslatorEvents, TypingKeyWithoutTextFallsBackToTheUsCharacter) {
  Down(SDL_SCANCODE_A);
  Flush();  // its text never came (a dead key, say)
  Down(SDL_SCANCODE_B);
  Down(SDL_SCANCODE_C);  // the next key press releases the held one
  Text("\xE2\x82\xAC");  // a euro sign has no code page 437 character
  Flush();
  EXPECT_EQ(out_, (std::vector<HostAction>{Key(0x1E61), Key(0x3062), Key(0x2E63)}));
}

TEST_F(KeyTranslatorEvents, AltGrTakesTheThirdLevelCharacter) {
  Down(SDL_SCANCODE_Q, KMOD_RALT);
  Text("@");
  Down(SDL_SCANCODE_Q, KMOD_RALT);
  Flush();  // nothing typed: the BIOS's Alt+Q
  EXPECT_EQ(out_, (std::vector<HostAction>{Key(0x1040), Key(0x1000)}));
}

TEST_F(KeyTranslatorEvents, NonTypingKeysAndCombinationsGoAtOnceAndStrayTextIsIgnored) {
  Down(SDL_SCANCODE_RETURN);
  Down(SDL_SCANCODE_ESCAPE);
  Down(SDL_SCANCODE_A, KMOD_LALT);
  Text("a");  // some desktops type the letter with Alt as well
  Down(SDL_SCANCODE_C, KMOD_LCTRL);
  Down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  Text("x");                                             // an input method's text without a key
  Down(SDL_SCANCODE_SPACE, KMOD_NONE, /*repeat=*/true);  // typematic repeats are keystrokes
  Text(" ");
  EXPECT_EQ(out_, (std::vector<HostAction>{Key(0x1C0D), Key(0x011B), Key(0x1E00), Key(0x2E03),
                                           Key(0x3920)}));
}

TEST_F(KeyTranslatorEvents, HostKeysNeverBecomeKeystrokesAndDoNotRepeat) {
  using K = HostAction::Kind;
  Down(SDL_SCANCODE_RETURN, KMOD_LALT);
  Down(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  Down(SDL_SCANCODE_F11);
  Down(SDL_SCANCODE_F11, KMOD_NONE, /*repeat=*/true);
  Down(SDL_SCANCODE_F12);
  Down(SDL_SCANCODE_F12, KMOD_LSHIFT, /*repeat=*/true);
  Down(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  Down(SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL);
  Down(SDL_SCANCODE_PAUSE);  // Pause alone: nothing
  EXPECT_EQ(out_, (std::vector<HostAction>{Host(K::kToggleFullscreen), Host(K::kToggleFullscreen),
                                           Host(K::kToggleFullscreen), Host(K::kScreenshot),
                                           Host(K::kBreak), Host(K::kBreak)}));
}

TEST_F(KeyTranslatorEvents, HostKeyReleasesAHeldTypingKeyFirst) {
  Down(SDL_SCANCODE_X);
  Down(SDL_SCANCODE_F12);
  EXPECT_EQ(out_, (std::vector<HostAction>{Key(0x2D78), Host(HostAction::Kind::kScreenshot)}));
}

}  // namespace
}  // namespace host
