/*
 * Keeps the BIOS keystroke buffer as a mutex-guarded ring. Press adds at tail_ from any thread,
 * while Peek and Take read at head_. CtrlBreak resets the ring and then calls the break handler
 * outside the lock.
 */
#include "pc/keyboard.h"

namespace pc {

namespace {
// One slot more than the capacity, so a full ring (next tail equals head) is told apart from an
// empty one (tail equals head).
constexpr int kRing = Keyboard::kCapacity + 1;
}

bool Keyboard::Press(uint16_t keystroke) {
  std::lock_guard lock(mutex_);
  const int next = (tail_ + 1) % kRing;
  if (next == head_) return false;
  ring_[static_cast<size_t>(tail_)] = keystroke;
  tail_ = next;
  return true;
}

void Keyboard::CtrlBreak() {
  {
    std::lock_guard lock(mutex_);
    head_ = 0;
    ring_[0] = 0x0000;
    tail_ = 1;
  }
  if (break_handler_) break_handler_();
}

bool Keyboard::Apply(const KeyEffect& effect) {
  switch (effect.kind) {
    case KeyEffect::Kind::kKeystroke:
      return Press(effect.keystroke);
    case KeyEffect::Kind::kBreak:
      CtrlBreak();
      return true;
    case KeyEffect::Kind::kNothing:
      break;
  }
  return false;
}

bool Keyboard::Waiting() const {
  std::lock_guard lock(mutex_);
  return head_ != tail_;
}

std::optional<uint16_t> Keyboard::Peek() const {
  std::lock_guard lock(mutex_);
  if (head_ == tail_) return std::nullopt;
  return ring_[static_cast<size_t>(head_)];
}

std::optional<uint16_t> Keyboard::Take() {
  std::lock_guard lock(mutex_);
  if (head_ == tail_) return std::nullopt;
  const uint16_t k = ring_[static_cast<size_t>(head_)];
  head_ = (head_ + 1) % kRing;
  return k;
}

void Keyboard::Flush() {
  std::lock_guard lock(mutex_);
  head_ = tail_ = 0;
}

int Keyboard::count() const {
  std::lock_guard lock(mutex_);
  // Adding kRing keeps the result non-negative after wrap-around: head 14 and tail 2 give (2 - 14
  // + 16) % 16 = 4.
  return (tail_ - head_ + kRing) % kRing;
}

}  // namespace pc
