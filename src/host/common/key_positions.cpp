/*
 * Maps a keyboard position to the PC key found there, using one static table. A position can be
 * looked up either by its HID usage or by its browser code name, and each lookup scans the table
 * linearly and returns the first match. Positions with no PC key are absent from the table, so
 * both lookups return no value for them.
 */
#include "host/common/key_positions.h"

namespace host {

namespace {

// One position on the 101/102-key keyboard, as each naming scheme calls it.
struct Position {
  // HID keyboard-page usage; each appears once in the table, so table order never decides
  // KeyAtUsage's result.
  uint16_t usage;
  // The browser's code name. It is empty for the one position that has a usage but no name of its
  // own, and KeyNamed never matches an empty name.
  std::string_view code;
  // The PC key the machine sees. Two positions may share one, as usages 0x31 and 0x32 both give
  // kBackslash.
  pc::Key key;
};

// clang-format off
constexpr Position kPositions[] = {
    {0x04, "KeyA", pc::Key::kA}, {0x05, "KeyB", pc::Key::kB}, {0x06, "KeyC", pc::Key::kC},
    {0x07, "KeyD", pc::Key::kD}, {0x08, "KeyE", pc::Key::kE}, {0x09, "KeyF", pc::Key::kF},
    {0x0A, "KeyG", pc::Key::kG}, {0x0B, "KeyH", pc::Key::kH}, {0x0C, "KeyI", pc::Key::kI},
    {0x0D, "KeyJ", pc::Key::kJ}, {0x0E, "KeyK", pc::Key::kK}, {0x0F, "KeyL", pc::Key::kL},
    {0x10, "KeyM", pc::Key::kM}, {0x11, "KeyN", pc::Key::kN}, {0x12, "KeyO", pc::Key::kO},
    {0x13, "KeyP", pc::Key::kP}, {0x14, "KeyQ", pc::Key::kQ}, {0x15, "KeyR", pc::Key::kR},
    {0x16, "KeyS", pc::Key::kS}, {0x17, "KeyT", pc::Key::kT}, {0x18, "KeyU", pc::Key::kU},
    {0x19, "KeyV", pc::Key::kV}, {0x1A, "KeyW", pc::Key::kW}, {0x1B, "KeyX", pc::Key::kX},
    {0x1C, "KeyY", pc::Key::kY}, {0x1D, "KeyZ", pc::Key::kZ},
    {0x1E, "Digit1", pc::Key::k1}, {0x1F, "Digit2", pc::Key::k2}, {0x20, "Digit3", pc::Key::k3},
    {0x21, "Digit4", pc::Key::k4}, {0x22, "Digit5", pc::Key::k5}, {0x23, "Digit6", pc::Key::k6},
    {0x24, "Digit7", pc::Key::k7}, {0x25, "Digit8", pc::Key::k8}, {0x26, "Digit9", pc::Key::k9},
    {0x27, "Digit0", pc::Key::k0},
    {0x28, "Enter", pc::Key::kEnter}, {0x29, "Escape", pc::Key::kEscape},
    {0x2A, "Backspace", pc::Key::kBackspace}, {0x2B, "Tab", pc::Key::kTab},
    {0x2C, "Space", pc::Key::kSpace}, {0x2D, "Minus", pc::Key::kMinus},
    {0x2E, "Equal", pc::Key::kEquals}, {0x2F, "BracketLeft", pc::Key::kLeftBracket},
    {0x30, "BracketRight", pc::Key::kRightBracket}, {0x31, "Backslash", pc::Key::kBackslash},
    // The key left of Enter on ISO keyboards sends the backslash key's code (browsers name it
    // "Backslash" too).
    {0x32, "", pc::Key::kBackslash},
    {0x33, "Semicolon", pc::Key::kSemicolon}, {0x34, "Quote", pc::Key::kApostrophe},
    {0x35, "Backquote", pc::Key::kGrave}, {0x36, "Comma", pc::Key::kComma},
    {0x37, "Period", pc::Key::kPeriod}, {0x38, "Slash", pc::Key::kSlash},
    {0x39, "CapsLock", pc::Key::kCapsLock},
    {0x3A, "F1", pc::Key::kF1}, {0x3B, "F2", pc::Key::kF2}, {0x3C, "F3", pc::Key::kF3},
    {0x3D, "F4", pc::Key::kF4}, {0x3E, "F5", pc::Key::kF5}, {0x3F, "F6", pc::Key::kF6},
    {0x40, "F7", pc::Key::kF7}, {0x41, "F8", pc::Key::kF8}, {0x42, "F9", pc::Key::kF9},
    {0x43, "F10", pc::Key::kF10}, {0x44, "F11", pc::Key::kF11}, {0x45, "F12", pc::Key::kF12},
    {0x46, "PrintScreen", pc::Key::kPrintScreen}, {0x47, "ScrollLock", pc::Key::kScrollLock},
    {0x48, "Pause", pc::Key::kPause}, {0x49, "Insert", pc::Key::kInsert},
    {0x4A, "Home", pc::Key::kHome}, {0x4B, "PageUp", pc::Key::kPageUp},
    {0x4C, "Delete", pc::Key::kDelete}, {0x4D, "End", pc::Key::kEnd},
    {0x4E, "PageDown", pc::Key::kPageDown}, {0x4F, "ArrowRight", pc::Key::kRight},
    {0x50, "ArrowLeft", pc::Key::kLeft}, {0x51, "ArrowDown", pc::Key::kDown},
    {0x52, "ArrowUp", pc::Key::kUp}, {0x53, "NumLock", pc::Key::kNumLock},
    {0x54, "NumpadDivide", pc::Key::kKeypadDivide},
    {0x55, "NumpadMultiply", pc::Key::kKeypadMultiply},
    {0x56, "NumpadSubtract", pc::Key::kKeypadMinus}, {0x57, "NumpadAdd", pc::Key::kKeypadPlus},
    {0x58, "NumpadEnter", pc::Key::kKeypadEnter},
    {0x59, "Numpad1", pc::Key::kKeypad1}, {0x5A, "Numpad2", pc::Key::kKeypad2},
    {0x5B, "Numpad3", pc::Key::kKeypad3}, {0x5C, "Numpad4", pc::Key::kKeypad4},
    {0x5D, "Numpad5", pc::Key::kKeypad5}, {0x5E, "Numpad6", pc::Key::kKeypad6},
    {0x5F, "Numpad7", pc::Key::kKeypad7}, {0x60, "Numpad8", pc::Key::kKeypad8},
    {0x61, "Numpad9", pc::Key::kKeypad9}, {0x62, "Numpad0", pc::Key::kKeypad0},
    {0x63, "NumpadDecimal", pc::Key::kKeypadPeriod}, {0x64, "IntlBackslash", pc::Key::kIso},
    {0xE0, "ControlLeft", pc::Key::kLeftCtrl}, {0xE1, "ShiftLeft", pc::Key::kLeftShift},
    {0xE2, "AltLeft", pc::Key::kLeftAlt}, {0xE4, "ControlRight", pc::Key::kRightCtrl},
    {0xE5, "ShiftRight", pc::Key::kRightShift}, {0xE6, "AltRight", pc::Key::kRightAlt},
};
// clang-format on

}  // namespace

// Scans the whole table on every call and returns no value for a usage that is not listed.
std::optional<pc::Key> KeyAtUsage(uint16_t usage) {
  for (const Position& position : kPositions) {
    if (position.usage == usage) return position.key;
  }
  return std::nullopt;
}

std::optional<pc::Key> KeyNamed(std::string_view code) {
  // Rejected first, so an empty code cannot land on the table's nameless entry.
  if (code.empty()) return std::nullopt;
  for (const Position& position : kPositions) {
    // The comparison is exact and case-sensitive, so "keya" finds nothing.
    if (position.code == code) return position.key;
  }
  return std::nullopt;
}

}  // namespace host
