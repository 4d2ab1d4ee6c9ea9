// The web page's start-up: the intro on the PC of the web host, and the functions the page's
// script calls (web/machine.js). One show at a time per instance of the module.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "driver/intro.h"
#include "host/common/key_positions.h"
#include "host/web/web_host.h"
#include "pc/bios_keystroke.h"

namespace {
std::unique_ptr<host::WebHost> web;
// The KeyboardEvent.code of the key velmora_key_down takes, written here by the page.
char key_code[32];
}  // namespace

extern "C" {

// Starts the show; returns at the main line's first sleep. sound: the page has an audio output;
// audio_in_sleep: the sleeps render the sound (no output pulls it, or a test collects it).
EMSCRIPTEN_KEEPALIVE void velmora_start(int sound, int audio_in_sleep, int sample_rate) {
  web = std::make_unique<host::WebHost>(host::WebConfig{
      .sound = sound != 0, .sample_rate = sample_rate, .audio_in_sleep = audio_in_sleep != 0});
  web->Start([](pc::Machine& machine) { driver::Intro(machine).Main(); });
}

// PC times in nanoseconds (a double carries them exactly for 104 days).
EMSCRIPTEN_KEEPALIVE void velmora_set_limit(double nanoseconds) {
  web->set_limit(static_cast<pc::Nanoseconds>(nanoseconds));
}
EMSCRIPTEN_KEEPALIVE double velmora_now() { return static_cast<double>(web->Now()); }
EMSCRIPTEN_KEEPALIVE double velmora_retrace_start(double k) {
  return static_cast<double>(pc::Vga::RetraceStart(static_cast<int64_t>(k)));
}

// A key pressed on the page: its position (KeyboardEvent.code, in velmora_key_code()), the
// shift states and the character the layout typed (0 for none). Returns 1 when the key is the
// PC's (a keystroke or the break), 0 when the PC keyboard has no such key or it does nothing.
EMSCRIPTEN_KEEPALIVE char* velmora_key_code() { return key_code; }
EMSCRIPTEN_KEEPALIVE int velmora_key_code_size() { return static_cast<int>(sizeof key_code); }
EMSCRIPTEN_KEEPALIVE int velmora_key_down(int shift, int ctrl, int alt, int alt_gr, int caps_lock,
                                          int num_lock, int typed) {
  key_code[sizeof key_code - 1] = 0;
  const std::optional<pc::Key> key = host::KeyNamed(key_code);
  if (!key) return 0;
  const pc::Shifts shifts{.shift = shift != 0,
                          .ctrl = ctrl != 0,
                          .alt = alt != 0,
                          .alt_gr = alt_gr != 0,
                          .caps_lock = caps_lock != 0,
                          .num_lock = num_lock != 0};
  const pc::KeyEffect effect = pc::TranslateKey(*key, shifts, static_cast<char32_t>(typed));
  web->machine().keyboard().Apply(effect);
  return effect.kind == pc::KeyEffect::Kind::kNothing ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const int16_t* velmora_render_sound(int frames) {
  return web->RenderSound(static_cast<size_t>(frames));
}
EMSCRIPTEN_KEEPALIVE const int16_t* velmora_sleep_sound() { return web->sleep_sound().data(); }
EMSCRIPTEN_KEEPALIVE int velmora_sleep_sound_frames() {
  return static_cast<int>(web->sleep_sound().size());
}
EMSCRIPTEN_KEEPALIVE void velmora_clear_sleep_sound() { web->ClearSleepSound(); }
EMSCRIPTEN_KEEPALIVE void velmora_set_audio_in_sleep(int on) { web->set_audio_in_sleep(on != 0); }
EMSCRIPTEN_KEEPALIVE double velmora_audio_frames_rendered() {
  return static_cast<double>(web->audio_frames_rendered());
}

EMSCRIPTEN_KEEPALIVE double velmora_picture_retrace() {
  return static_cast<double>(web->picture_retrace());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* velmora_picture_rgba() { return web->PictureRgba(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* velmora_picture_palette_rgba() {
  return web->PicturePaletteRgba();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* velmora_picture_pixels() { return web->picture_pixels(); }
EMSCRIPTEN_KEEPALIVE const pc::Rgb6* velmora_picture_dac() { return web->picture_dac().data(); }
EMSCRIPTEN_KEEPALIVE double velmora_retraces_skipped() {
  return static_cast<double>(web->retraces_skipped());
}

EMSCRIPTEN_KEEPALIVE int velmora_mode() { return web->machine().vga().mode(); }
EMSCRIPTEN_KEEPALIVE int velmora_done() { return web->done() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int velmora_exit_code() { return web->exit_code(); }
// The 80x25 text screen: character and attribute words, and the cursor.
EMSCRIPTEN_KEEPALIVE const uint16_t* velmora_text_cells() {
  return web->machine().vga().text().cells.data();
}
EMSCRIPTEN_KEEPALIVE int velmora_text_cursor() {
  const pc::TextScreen& text = web->machine().vga().text();
  return text.cursor_row * pc::TextScreen::kColumns + text.cursor_column;
}

}  // extern "C"
