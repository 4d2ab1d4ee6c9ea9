// A player for D00 modules of version 4 (the EdLib tracker's packed format). It reads the module
// in place and keeps its whole state in fixed arrays: no heap, no exceptions, nothing hosted,
// so the same source plays in the native program, the DOS program and the web page.
//   music::D00Player player(chip);                // chip: an OplSink
//   if (player.Load(module)) {                    // also resets the chip, subsong 0 ready
//     player.Rewind(0);                           // chip reset, every channel at its start
//     player.Update();                            // once per tick (the module's speed byte)
//   }
// It writes the same registers in the same order on every tick as AdPlug's D00 player, except
// where that player reads outside the module or loops for ever on a bad order list: here an
// instrument or effect entry past the module's end is left out, and a row that cannot end (an
// order list without events, a pattern of 65,536 or more events none of which ends a row) stops
// its channel as an end-of-track mark would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/d00_layout.h"
#include "music/opl_sink.h"

namespace music {

// An operator's output level (0 loudest .. 63) scaled by a channel's attenuation, as the D00
// player computes it: 63 - (63 - level) x (63 - attenuation) / 63, truncated. Levels and
// attenuations beyond 63 occur in odd modules; the result is then outside 0..63 too.
int D00ScaleLevel(uint8_t level, uint8_t attenuation);

class D00Player {
 public:
  static constexpr int kChannels = d00::kChannels;

  explicit D00Player(OplSink& chip) : chip_(chip) {}

  // Takes a module of version 4 whose table offsets lie inside it, then rewinds to subsong 0.
  // On refusal nothing is written and the player keeps no module.
  bool Load(std::span<const uint8_t> module);
  bool loaded() const { return size_ != 0; }
  uint8_t subsongs() const { return loaded() ? Byte(d00::kSubsongCountAt) : 0; }

  // Resets the chip and sets every channel to the start of `subsong` (negative: the last one
  // rewound to). A subsong the module does not have leaves every channel silent.
  void Rewind(int subsong);
  // One tick: effects of every channel, then each channel's row clock.
  void Update();

 private:
  static constexpr uint16_t kNone = 0xFFFF;

  struct Channel {
    uint32_t order = 0;  // offset of the order list (0: the channel has no track)
    uint32_t order_words = 0;
    uint16_t ordpos = 0;   // order entry being played
    uint16_t pattpos = 0;  // event within the pattern
    uint16_t clock = 0;    // row clock: a row whenever it passes 7Fh
    uint16_t speed = 0;
    uint16_t rest = 0;  // rows still to wait before the next event
    uint16_t freq = 0;  // block << 10 | F-number, before fine tune and slide
    uint16_t instrument = 0;
    uint16_t spfx = kNone;        // SpFX entry running
    uint16_t spfx_start = kNone;  // SpFX chain started by each new note
    int16_t transpose = 0;
    int16_t slide = 0;
    int16_t slide_sum = 0;
    int16_t vibrato_step = 0;
    uint8_t level = 0;  // attenuation of the channel's carrier
    uint8_t vibrato_depth = 0;
    uint8_t spfx_delay = 0;
    uint8_t modulator_level = 0;
    uint8_t channel_volume = 0;
    uint8_t next_note = 0;
    uint8_t note = 0;
    uint8_t vibrato_count = 0;
    uint8_t row_effects = 0;  // 1: vibrato set in this row, 2: slide set
    bool key = false;
    bool ended = false;  // stuck in an order list that cannot reach an event
  };

  // Bounds of the module's tables, as the reference player checks them: entry `index` of
  // `size` bytes of a table at `base` lies wholly inside the module.
  bool Fits(uint32_t base, uint32_t index, uint32_t size) const {
    return base + (index + 1) * size <= size_;
  }
  uint8_t Byte(uint32_t at) const { return at < size_ ? module_[at] : uint8_t{0}; }
  uint16_t Word(uint32_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
  bool InstrumentFits(uint16_t n) const { return Fits(instruments_, n, d00::kInstrumentSize); }
  uint8_t InstrumentByte(uint16_t n, uint32_t field) const {
    return Byte(instruments_ + d00::kInstrumentSize * n + field);
  }
  bool SpfxFits(uint16_t n) const { return Fits(spfx_table_, n, d00::kSpfxSize); }
  uint32_t SpfxAt(uint16_t n) const { return spfx_table_ + d00::kSpfxSize * n; }

  void StepEffects(uint8_t c);
  void StepSpfx(uint8_t c);
  void StepRowClock(uint8_t c);
  void ReadRow(uint8_t c);
  void NoteEvent(uint8_t c, uint8_t count, uint8_t note);
  // Returns true when the effect ends the row.
  bool Effect(uint8_t c, uint16_t event);

  void SetVolume(uint8_t c);
  void SetFreq(uint8_t c);
  void SetInstrument(uint8_t c);
  void PlayNote(uint8_t c);
  void Vibrato(uint8_t c);

  OplSink& chip_;
  const uint8_t* module_ = nullptr;
  uint32_t size_ = 0;
  uint32_t subsong_table_ = 0;
  uint32_t sequences_ = 0;
  uint32_t instruments_ = 0;
  uint32_t spfx_table_ = 0;
  uint8_t current_subsong_ = 0;
  std::array<Channel, kChannels> channels_{};
};

}  // namespace music
