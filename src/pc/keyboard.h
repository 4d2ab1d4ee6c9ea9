// The BIOS keyboard buffer: 15 keystrokes of scan code (high byte) and character (low byte).
//   keyboard.Press(0x1C0D);           // Enter, from the host's key events (any thread)
//   keyboard.Apply(pc::TranslateKey(pc::Key::kEnter, shifts));   // the same, by key position
//   keyboard.Waiting(); keyboard.Read();   // int 16h services 01h and 10h
// Ctrl-Break empties the buffer, leaves one 0000h keystroke and raises the break flag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "pc/bios_keystroke.h"

namespace pc {

class Keyboard {
 public:
  static constexpr int kCapacity = 15;  // a 16-word ring that keeps one slot free

  // Called on Ctrl-Break, after the buffer holds its one 0000h keystroke.
  void set_break_handler(std::function<void()> handler) { break_handler_ = std::move(handler); }

  // Adds a keystroke; a full buffer drops it (the BIOS beeps), returning false.
  bool Press(uint16_t keystroke);
  void CtrlBreak();
  // What the BIOS makes of a key press: a keystroke, the break, or nothing (false then, and for
  // a keystroke that a full buffer drops).
  bool Apply(const KeyEffect& effect);

  bool Waiting() const;
  std::optional<uint16_t> Peek() const;
  std::optional<uint16_t> Take();
  void Flush();
  int count() const;

 private:
  mutable std::mutex mutex_;
  std::array<uint16_t, kCapacity + 1> ring_{};
  int head_ = 0;
  int tail_ = 0;
  std::function<void()> break_handler_;
};

}  // namespace pc
