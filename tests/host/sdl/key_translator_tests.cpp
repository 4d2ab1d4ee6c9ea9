// Key presses in the window as BIOS keystrokes, and the host's own keys.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/key_translator.h"

namespace host {
namespace {

// Every key a PC keyboard has is at one SDL position (two for backslash, whose key stands left
// of Enter on ISO keyboards); the window hands the PC its keys and their shift states.
TEST(KeyTranslator, SdlPositionsAreThePcKeyboardsKeys) {
  const struct {
    SDL_Scancode code;
    pc::Key key;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, pc::Key::kEscape},
      {SDL_SCANCODE_1, pc::Key::k1},
      {SDL_SCANCODE_A, pc::Key::kA},
      {SDL_SCANCODE_Z, pc::Key::kZ},
      {SDL_SCANCODE_NONUSHASH, pc::Key::kBackslash},
      {SDL_SCANCODE_NONUSBACKSLASH, pc::Key::kIso},
      {SDL_SCANCODE_KP_ENTER, pc::Key::kKeypadEnter},
      {SDL_SCANCODE_KP_5, pc::Key::kKeypad5},
      {SDL_SCANCODE_UP, pc::Key::kUp},
      {SDL_SCANCODE_F12, pc::Key::kF12},
      {SDL_SCANCODE_PAUSE, pc::Key::kPause},
      {SDL_SCANCODE_RALT, pc::Key::kRightAlt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyTranslator::KeyAt(c.code, SDLK_UNKNOWN), c.key) << SDL_GetScancodeName(c.code);
  }
  EXPECT_EQ(KeyTranslator::KeyAt(SDL_SCANCODE_UNKNOWN, SDLK_PAUSE), pc::Key::kPause);
  EXPECT_FALSE(KeyTranslator::KeyAt(SDL_SCANCODE_LGUI, SDLK_LGUI).has_value());  // no such key
  // Every letter and digit.
  for (int i = SDL_SCANCODE_A; i <= SDL_SCANCODE_0; ++i) {
    const auto code = static_cast<SDL_Scancode>(i);
    EXPECT_TRUE(KeyTranslator::KeyAt(code, SDLK_UNKNOWN).has_value()) << SDL_GetScancodeName(code);
  }

  const pc::Shifts s = KeyTranslator::ShiftsOf(KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT | KMOD_NUM);
  EXPECT_TRUE(s.shift && s.ctrl && s.alt_gr && s.num_lock);
  EXPECT_FALSE(s.alt || s.caps_lock);
  EXPECT_TRUE(KeyTranslator::ShiftsOf(KMOD_LALT | KMOD_CAPS).alt);
  EXPECT_TRUE(KeyTranslator::ShiftsOf(KMOD_LALT | KMOD_CAPS).caps_lock);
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
