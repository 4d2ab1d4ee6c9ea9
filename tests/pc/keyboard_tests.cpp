/*
 * Checks the keyboard buffer through its public calls: Press and Take as a first-in, first-out
 * queue of fifteen keystrokes, CtrlBreak with its break handler, and Apply fed with what
 * TranslateKey makes of a key.
 */
#include <gtest/gtest.h>

#include "pc/keyboard.h"

namespace {

TEST(Keyboard, HoldsFifteenKeystrokesInOrder) {
  pc::Keyboard k;
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_TRUE(k.Press(i));
  EXPECT_FALSE(k.Press(16));  // full: the BIOS drops it
  // The keystrokes come back as 1 to 15, so the refused sixteenth left the buffer as it was.
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_EQ(k.Take(), i);
  EXPECT_FALSE(k.Waiting());
  EXPECT_EQ(k.Take(), std::nullopt);
}

TEST(Keyboard, CtrlBreakLeavesOneEmptyKeystrokeAndRaisesTheFlag) {
  pc::Keyboard k;
  bool raised = false;
  k.set_break_handler([&] { raised = true; });
  k.Press(0x1E61);
  k.Press(0x3062);
  k.CtrlBreak();
  EXPECT_TRUE(raised);
  // The two keystrokes pressed before are dropped: one keystroke is left, and it reads as 0x0000.
  EXPECT_EQ(k.count(), 1);
  EXPECT_EQ(k.Take(), 0x0000);
}

TEST(Keyboard, TakesWhatTheBiosMakesOfAKeyPress) {
  pc::Keyboard k;
  bool raised = false;
  k.set_break_handler([&] { raised = true; });
  EXPECT_TRUE(k.Apply(pc::TranslateKey(pc::Key::k1, {.alt = true})));
  EXPECT_FALSE(k.Apply(pc::TranslateKey(pc::Key::kLeftShift)));  // nothing for the buffer
  EXPECT_EQ(k.Take(), 0x7800);
  EXPECT_FALSE(k.Waiting());
  EXPECT_TRUE(k.Apply(pc::TranslateKey(pc::Key::kPause, {.ctrl = true})));
  EXPECT_TRUE(raised);
  EXPECT_EQ(k.Take(), 0x0000);
}

}  // namespace
