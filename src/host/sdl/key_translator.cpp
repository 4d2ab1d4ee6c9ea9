#include "host/sdl/key_translator.h"

#include "host/common/key_positions.h"
#include "pc/bios_keystroke.h"

namespace host {

namespace {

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

void Hand(const pc::KeyEffect& effect, const KeyTranslator::Sink& sink) {
  switch (effect.kind) {
    case pc::KeyEffect::Kind::kKeystroke:
      sink({HostAction::Kind::kKeystroke, effect.keystroke});
      break;
    case pc::KeyEffect::Kind::kBreak:
      sink({HostAction::Kind::kBreak, 0});
      break;
    case pc::KeyEffect::Kind::kNothing:
      break;
  }
}

}  // namespace

std::optional<pc::Key> KeyTranslator::KeyAt(SDL_Scancode code, SDL_Keycode symbol) {
  // SDL's scan codes are the USB usages.
  if (const std::optional<pc::Key> key = KeyAtUsage(static_cast<uint16_t>(code))) return key;
  if (symbol == SDLK_PAUSE) return pc::Key::kPause;
  return std::nullopt;
}

pc::Shifts KeyTranslator::ShiftsOf(uint16_t modifiers) {
  return {.shift = (modifiers & KMOD_SHIFT) != 0,
          .ctrl = (modifiers & KMOD_CTRL) != 0,
          .alt = (modifiers & KMOD_LALT) != 0,
          .alt_gr = (modifiers & KMOD_RALT) != 0,
          .caps_lock = (modifiers & KMOD_CAPS) != 0,
          .num_lock = (modifiers & KMOD_NUM) != 0};
}

void KeyTranslator::OnKeyDown(const SDL_Keysym& key, bool repeat, const Sink& sink) {
  Flush(sink);
  const uint16_t mod = key.mod;
  const SDL_Scancode code = key.scancode;

  // The host's keys. Held down they do not repeat.
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  if ((enter && (mod & KMOD_ALT) != 0) || code == SDL_SCANCODE_F11) {
    if (!repeat) sink({HostAction::Kind::kToggleFullscreen});
    return;
  }
  if (code == SDL_SCANCODE_F12) {
    if (!repeat) sink({HostAction::Kind::kScreenshot});
    return;
  }

  const std::optional<pc::Key> position = KeyAt(code, key.sym);
  if (!position) return;
  const pc::Shifts shifts = ShiftsOf(mod);
  const pc::KeyEffect effect = pc::TranslateKey(*position, shifts);
  // Ctrl-Break does not repeat either: one press, one break.
  if (effect.kind == pc::KeyEffect::Kind::kBreak && repeat) return;
  if (pc::TypesCharacter(*position, shifts)) {
    pending_ = Pending{*position, shifts};
    return;
  }
  Hand(effect, sink);
}

void KeyTranslator::OnText(std::string_view utf8, const Sink& sink) {
  // Text that follows no typing key (an input method, or Alt with a letter, which the BIOS has
  // already answered without a character) adds nothing.
  if (!pending_) return;
  const Pending key = *pending_;
  pending_.reset();
  Hand(pc::TranslateKey(key.key, key.shifts, FirstCodePoint(utf8)), sink);
}

void KeyTranslator::Flush(const Sink& sink) {
  if (!pending_) return;
  const Pending key = *pending_;
  pending_.reset();
  Hand(pc::TranslateKey(key.key, key.shifts), sink);
}

}  // namespace host
