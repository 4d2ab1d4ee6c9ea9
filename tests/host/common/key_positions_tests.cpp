// Key positions as USB usages and as browsers' KeyboardEvent.code, on the PC keyboard.
#include <gtest/gtest.h>

#include "host/common/key_positions.h"

namespace host {
namespace {

TEST(KeyPositions, UsagesAndBrowserNamesAreThePcKeyboardsKeys) {
  const struct {
    uint16_t usage;
    const char* code;
    pc::Key key;
  } cases[] = {
      {0x29, "Escape", pc::Key::kEscape},
      {0x1E, "Digit1", pc::Key::k1},
      {0x27, "Digit0", pc::Key::k0},
      {0x14, "KeyQ", pc::Key::kQ},
      {0x04, "KeyA", pc::Key::kA},
      {0x1D, "KeyZ", pc::Key::kZ},
      {0x34, "Quote", pc::Key::kApostrophe},
      {0x31, "Backslash", pc::Key::kBackslash},
      {0x64, "IntlBackslash", pc::Key::kIso},
      {0x58, "NumpadEnter", pc::Key::kKeypadEnter},
      {0x5D, "Numpad5", pc::Key::kKeypad5},
      {0x63, "NumpadDecimal", pc::Key::kKeypadPeriod},
      {0x52, "ArrowUp", pc::Key::kUp},
      {0x45, "F12", pc::Key::kF12},
      {0x48, "Pause", pc::Key::kPause},
      {0xE6, "AltRight", pc::Key::kRightAlt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyAtUsage(c.usage), c.key) << c.code;
    EXPECT_EQ(KeyNamed(c.code), c.key) << c.code;
  }
  EXPECT_EQ(KeyAtUsage(0x32), pc::Key::kBackslash);  // ISO: left of Enter
  // The Windows and menu keys, a media key, names that are not the browsers'.
  for (const int usage : {0xE3, 0xE7, 0x65, 0x80, 0x00}) {
    EXPECT_FALSE(KeyAtUsage(static_cast<uint16_t>(usage)).has_value()) << usage;
  }
  for (const char* code : {"MetaLeft", "ContextMenu", "AudioVolumeUp", "", "keya", "Key"}) {
    EXPECT_FALSE(KeyNamed(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace host
