/*
 * Plays D00 modules by writing registers to an OPL chip. Load checks the header and keeps the
 * module's table offsets, and Rewind then resets the nine channels and the chip for one subsong.
 * Update is called once per tick: it first steps every channel's slide, vibrato and SpFX, then
 * advances every channel's row clock. A due row walks the order list into a pattern and ends at a
 * note event, which PlayNote or SetFreq sends to the chip. All of this works on the shared
 * channels_ array and chip_; Update and Rewind do nothing until a Load succeeds.
 */
#include "music/d00_player.h"

#include "music/d00_layout.h"
#include "pc/opl_registers.h"

namespace music {

namespace {

namespace opl = pc::opl;
using namespace d00;

// F-numbers of C, C#, ... B.
constexpr std::array<uint16_t, 12> kNoteFreq{340, 363, 385, 408, 432, 458,
                                             485, 514, 544, 577, 611, 647};

// Bits in a channel's row_effects recording that the row being read set a vibrato or a slide, so
// that NoteEvent keeps it instead of clearing it.
constexpr uint8_t kVibratoSet = 1;
constexpr uint8_t kSlideSet = 2;

// note % 12 picks the F-number, and note / 12 is the block, placed from bit 10 up. Note 25 gives
// 363 + (2 << 10) = 2411; SetFreq then writes 6Bh as the low byte and 09h (F-number bit 8 plus
// block 2 in bits 2-4) to the key-on/block register.
uint16_t NoteFreq(uint8_t note) {
  return static_cast<uint16_t>(kNoteFreq[note % 12u] + ((note / 12u) << 10));
}

}  // namespace

// Computes (63*63 - (63-level)*(63-attenuation)) / 63 in integers. An attenuation of 0 returns
// level unchanged, and an attenuation of 63 returns 63. For example, level 10 with attenuation 20
// gives (3969 - 53*43) / 63 = 1690 / 63 = 26.
int D00ScaleLevel(uint8_t level, uint8_t attenuation) {
  // The historic player works this out in floating point; the integer quotient is the same
  // except where the exact result is a whole number that the rounded product misses by a hair.
  // That happens only with a level and an attenuation both past 63, at these points.
  struct Miss {
    uint8_t level, attenuation;
    int8_t step;
  };
  static constexpr Miss kMisses[] = {{132, 105, -1}, {140, 108, -1}, {144, 105, -1},
                                     {201, 84, -1},  {216, 105, 1},  {216, 112, 1},
                                     {224, 108, 1},  {225, 84, -1},  {240, 105, 1}};
  const int32_t product = (int32_t{63} - level) * (int32_t{63} - attenuation);
  int result = static_cast<int>((int32_t{63 * 63} - product) / 63);
  // Every listed pair has both values above 63, so the table is searched only then, and the listed
  // step is added to the quotient.
  if (level > 63 && attenuation > 63) {
    for (const Miss& miss : kMisses) {
      if (miss.level == level && miss.attenuation == attenuation) result += miss.step;
    }
  }
  return result;
}

// module_ is cleared first, so a failed Load leaves the player unloaded. On success only the
// pointer is kept, so the module's bytes must stay alive for as long as the player plays them.
bool D00Player::Load(std::span<const uint8_t> module) {
  module_ = nullptr;
  size_ = 0;
  // Offsets are 16-bit, so nothing past the first 1 MB can be reached.
  const uint32_t size =
      module.size() > 0x100000 ? uint32_t{0x100000} : static_cast<uint32_t>(module.size());
  if (size < kHeaderSize) return false;
  const auto word = [&](uint32_t at) {
    return static_cast<uint32_t>(module[at] | module[at + 1] << 8);
  };
  for (uint32_t i = 0; i < sizeof kSignature; ++i) {
    if (module[i] != kSignature[i]) return false;
  }
  if (module[kTypeAt] != 0 || module[kVersionAt] != kVersion || module[kSubsongCountAt] == 0 ||
      module[kSoundCardAt] != 0) {
    return false;
  }
  // The SpFX table must start strictly inside the module, and the other tables may end exactly at
  // it. The subsong table offset is not checked here; Rewind checks each entry before reading it.
  if (word(kInfoTextAt) > size || word(kInstrumentTableAt) > size ||
      word(kSequenceTableAt) > size || word(kSpfxTableAt) >= size) {
    return false;
  }
  module_ = module.data();
  size_ = size;
  subsong_table_ = word(kSubsongTableAt);
  sequences_ = word(kSequenceTableAt);
  instruments_ = word(kInstrumentTableAt);
  spfx_table_ = word(kSpfxTableAt);
  Rewind(0);
  return true;
}

// A negative subsong rewinds the current one. A number past the subsong count, or an entry running
// off the end, leaves every channel without a track and at volume 0. A track needs 4 bytes, its
// speed word and one order entry. order_words counts the words from the order list to the module's
// end, which bounds ReadRow's walk. The stored number is clamped to FFh.
void D00Player::Rewind(int subsong) {
  if (!loaded()) return;
  if (subsong < 0) subsong = current_subsong_;
  const uint32_t number = static_cast<uint32_t>(subsong);
  const uint32_t entry = subsong_table_ + number * kSubsongSize;
  const bool present = number < subsongs() && entry + kSubsongSize <= size_;
  for (uint8_t c = 0; c < kChannels; ++c) {
    Channel& ch = channels_[c];
    ch = Channel{};
    const uint32_t track = present ? Word(entry + 2u * c) : 0;
    if (track != 0 && track + 4 <= size_) {
      ch.speed = Word(track);
      ch.order = track + 2;
      ch.order_words = (size_ - ch.order) / 2;
    }
    ch.channel_volume = present ? static_cast<uint8_t>(Byte(entry + kVolumesAt + c) & 0x7F) : 0;
    ch.level = ch.channel_volume;
  }
  chip_.Reset();
  chip_.Write(opl::kTest, opl::kWaveformSelectEnable);
  current_subsong_ = static_cast<uint8_t>(number > 0xFF ? 0xFF : number);
}

// All effects run before any row clock, so a note read on this tick is written by PlayNote on this
// tick and gets its slide and vibrato from the next tick on.
void D00Player::Update() {
  if (!loaded()) return;
  for (uint8_t c = 0; c < kChannels; ++c) StepEffects(c);
  for (uint8_t c = 0; c < kChannels; ++c) StepRowClock(c);
}

void D00Player::StepEffects(uint8_t c) {
  Channel& ch = channels_[c];
  ch.slide_sum = static_cast<int16_t>(ch.slide_sum + ch.slide);
  SetFreq(c);  // every channel, every tick, slide or not
  Vibrato(c);
  if (ch.spfx != kNone) StepSpfx(c);
}

// While spfx_delay counts down, only the modulator level changes. At zero, the chain follows its
// next link, loading that entry's instrument, pitch and duration. Bit 15 of the entry's instrument
// word makes the half-note an absolute pitch; otherwise it is added to the channel's note. At the
// chain's end, SpFX stops without a level step on that tick.
void D00Player::StepSpfx(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.spfx_delay != 0) {
    --ch.spfx_delay;
  } else {
    const uint16_t next = Word(SpfxAt(ch.spfx) + kSpfxNext);
    if (next == kSpfxEnd || !SpfxFits(next)) {
      ch.spfx = kNone;
      return;
    }
    ch.spfx = next;
    const uint32_t fx = SpfxAt(next);
    ch.spfx_delay = Byte(fx + kSpfxDuration);
    const uint16_t instrument = Word(fx + kSpfxInstrument);
    ch.instrument = instrument & 0x0FFF;
    if (Byte(fx + kSpfxModLevel) != 0xFF) ch.modulator_level = Byte(fx + kSpfxModLevel);
    SetInstrument(c);
    const auto half_note = static_cast<uint8_t>(Byte(fx + kSpfxHalfNote));
    const uint8_t note =
        (instrument & 0x8000) != 0 ? half_note : static_cast<uint8_t>(half_note + ch.note);
    ch.freq = NoteFreq(note);
    SetFreq(c);
  }
  // The add is a signed byte, and the sum wraps into 0-63: a level of 2 with FBh (-5) becomes 61.
  const auto add = static_cast<int8_t>(Byte(SpfxAt(ch.spfx) + kSpfxModLevelAdd));
  ch.modulator_level = static_cast<uint8_t>((ch.modulator_level + add) & 63);
  SetVolume(c);
}

// The clock gains speed on every tick, and a tick that finds it above 7Fh is a row, keeping its
// low 7 bits. At speed 40h the clock goes 40h, 80h (row) and back to 40h, giving a row every
// second tick; at 80h every tick is a row. A row with rest left only counts it down.
void D00Player::StepRowClock(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.clock <= 0x7F) {
    // Hard restart: the coming note's attack starts from a quick release of the old one.
    if (ch.next_note != 0 && InstrumentFits(ch.instrument) &&
        ch.clock == InstrumentByte(ch.instrument, kRestartTime)) {
      chip_.Write(opl::Carrier(opl::kSustainRelease, c),
                  InstrumentByte(ch.instrument, kRestartSustain));
    }
    if (ch.speed != 0) ch.clock = static_cast<uint16_t>(ch.clock + ch.speed);
    return;
  }
  if (ch.speed == 0) return;
  ch.clock = static_cast<uint16_t>((ch.clock & 0x7F) + ch.speed);
  if (ch.rest != 0) {
    --ch.rest;
    return;
  }
  ReadRow(c);
}

// An end-of-track entry returns without setting ended, so each later row stops at the same entry.
// A note event ends the row. Effects are read on in the same row, except a cut voice, which ends
// it. The low byte of the word after the event, masked to 7 bits, is kept as next_note for the
// hard restart.
void D00Player::ReadRow(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.ended) return;
  // Without a cycle, a row visits each order entry at most once before its first pattern ends
  // and once after; more visits than that can only go round for ever.
  const uint32_t visit_limit = 2 * ch.order_words + 2;
  for (uint32_t visits = 1;; ++visits) {
    if (visits > visit_limit) {
      ch.ended = true;
      return;
    }
    if (!Fits(ch.order, ch.ordpos, 2)) return;
    uint16_t entry = Word(ch.order + 2u * ch.ordpos);
    if (entry == kEndOfTrack) return;
    if (entry == kJump) {
      if (!Fits(ch.order, ch.ordpos + 1u, 2)) return;
      ch.ordpos = Word(ch.order + 2u * (ch.ordpos + 1u));
      continue;
    }
    if (entry >= kSetSpeed) {
      // The speed entry replays the pattern of the entry before it.
      ch.speed = entry & 0xFF;
      entry = ch.ordpos > 0 ? Word(ch.order + 2u * (ch.ordpos - 1u)) : uint16_t{0};
      ++ch.ordpos;
    } else if (entry >= kTranspose) {
      // 80tt transposes up and 81tt down: 8103h gives -3.
      ch.transpose =
          static_cast<int16_t>((entry & kTransposeDown) != 0 ? -(entry & 0xFF) : entry & 0xFF);
      if (!Fits(ch.order, ch.ordpos + 1u, 2)) return;
      ++ch.ordpos;
      entry = Word(ch.order + 2u * ch.ordpos);
    }
    if (!Fits(sequences_, entry, 2)) return;
    const uint32_t pattern = Word(sequences_ + 2u * entry);
    if (pattern + 2 > size_) return;
    ch.row_effects = 0;
    // The event index is 16 bits: a walk of 65,536 events without a row's end has been round
    // the whole pattern, and would go round it for ever.
    for (uint32_t walked = 0;; ++walked) {
      if (walked > 0xFFFF) {
        ch.ended = true;
        return;
      }
      const uint16_t event =
          Fits(pattern, ch.pattpos, 2) ? Word(pattern + 2u * ch.pattpos) : kEndOfPattern;
      if (event == kEndOfPattern) {
        ch.pattpos = 0;
        ++ch.ordpos;
        break;
      }
      ++ch.pattpos;
      ch.next_note = Fits(pattern, ch.pattpos, 2)
                         ? static_cast<uint8_t>(Byte(pattern + 2u * ch.pattpos) & 0x7F)
                         : uint8_t{0};
      const auto count = static_cast<uint8_t>(event >> 8);
      if (count < kEffectCount) {
        NoteEvent(c, count, static_cast<uint8_t>(event & 0xFF));
        return;
      }
      if (Effect(c, event)) return;
    }
  }
}

// Notes 00h and 80h key the voice off; 7Eh leaves it sounding. Both only wait count rows. Above
// 80h the note is absolute (8Ch is note 12, one octave above C). Below it, the transpose is added:
// note 10 with a transpose of 3 becomes 13.
void D00Player::NoteEvent(uint8_t c, uint8_t count, uint8_t note) {
  Channel& ch = channels_[c];
  if (note == kRestNote || note == kFixedNote) {  // rest
    ch.key = false;
    SetFreq(c);
  }
  if (note == kRestNote || note == kFixedNote || note == kHoldNote) {  // rest or hold
    ch.rest = count;
    ch.next_note = 0;
    return;
  }
  if ((ch.row_effects & kVibratoSet) == 0) ch.vibrato_depth = 0;
  if ((ch.row_effects & kSlideSet) == 0) ch.slide_sum = ch.slide = 0;
  note = note > kFixedNote ? static_cast<uint8_t>(note - kFixedNote)
                           : static_cast<uint8_t>(note + ch.transpose);
  ch.note = note;
  // Only an attacked note (count below 20h) starts the SpFX chain; a tied note keeps whatever
  // chain is running.
  if (ch.spfx_start != kNone && count < kTieCount && SpfxFits(ch.spfx_start)) {
    ch.spfx = ch.spfx_start;
    const uint32_t fx = SpfxAt(ch.spfx);
    const uint16_t instrument = Word(fx + kSpfxInstrument);
    const uint8_t half_note = Byte(fx + kSpfxHalfNote);
    note = (instrument & 0x8000) != 0 ? half_note : static_cast<uint8_t>(note + half_note);
    ch.instrument = instrument & 0x0FFF;
    ch.spfx_delay = Byte(fx + kSpfxDuration);
    const uint8_t level = Byte(fx + kSpfxModLevel);
    if (level != 0xFF) {
      ch.modulator_level = level;
    } else {
      ch.modulator_level =
          InstrumentFits(ch.instrument)
              ? static_cast<uint8_t>(InstrumentByte(ch.instrument, kModulatorLevel) & 63)
              : uint8_t{0};
    }
  }
  ch.freq = NoteFreq(note);
  // A tied count loses its tie bit: 23h changes pitch without an attack and rests 3 rows.
  if (count < kTieCount) {
    PlayNote(c);
  } else {  // tied: new pitch, no new attack
    SetFreq(c);
    count = static_cast<uint8_t>(count - kTieCount);
  }
  ch.rest = count;
}

// Returns true only for a cut voice, which ends the row. SetInstrument only records the instrument
// and its modulator level; nothing reaches the chip until the next PlayNote.
bool D00Player::Effect(uint8_t c, uint16_t event) {
  Channel& ch = channels_[c];
  const uint16_t op = event & 0x0FFF;
  switch (event >> 12) {
    // Plays a note with instrument 0 swapped in, restores the channel's instrument, and then rests
    // op rows.
    case kCutVoice: {
      const uint16_t instrument = ch.instrument;
      ch.instrument = 0;
      PlayNote(c);
      ch.instrument = instrument;
      ch.rest = op;
      return true;
    }
    case kVibrato:
      // An operand of 405h gives a step of 5, a depth of 4 and a first count of 2 (op >> 9), so
      // the first swing lasts half as long as the later ones.
      ch.vibrato_step = static_cast<int16_t>(op & 0xFF);
      ch.vibrato_depth = static_cast<uint8_t>(op >> 8);
      ch.vibrato_count = static_cast<uint8_t>(op >> 9);
      ch.row_effects |= kVibratoSet;
      break;
    case kSetLevel: {
      // The operand's 6 bits are added to the subsong's channel volume and capped: 50 plus 20
      // gives 63.
      const unsigned level = (op & 63u) + ch.channel_volume;
      ch.level = static_cast<uint8_t>(level < 63 ? level : 63);
      SetVolume(c);
      break;
    }
    case kSetSpfx:
      ch.spfx_start = op;
      break;
    case kSetInstrument:
      ch.spfx_start = kNone;
      ch.spfx = kNone;
      ch.instrument = op;
      ch.modulator_level = InstrumentFits(op)
                               ? static_cast<uint8_t>(InstrumentByte(op, kModulatorLevel) & 63)
                               : uint8_t{0};
      break;
    case kSlideUp:
      ch.slide = static_cast<int16_t>(op);
      ch.row_effects |= kSlideSet;
      break;
    case kSlideDown:
      ch.slide = static_cast<int16_t>(-op);
      ch.row_effects |= kSlideSet;
      break;
    default:
      break;
  }
  return false;
}

// The carrier's attenuation bits are scaled by the channel level, and its key-scale bits are kept
// as they are. The modulator uses the level that the instrument or SpFX left in modulator_level.
void D00Player::SetVolume(uint8_t c) {
  const Channel& ch = channels_[c];
  if (!InstrumentFits(ch.instrument)) return;
  const uint8_t carrier = InstrumentByte(ch.instrument, kCarrierLevel);
  const uint8_t modulator = InstrumentByte(ch.instrument, kModulatorLevel);
  chip_.Write(opl::Carrier(opl::kLevel, c),
              static_cast<uint8_t>(D00ScaleLevel(carrier & opl::kAttenuationBits, ch.level) +
                                   (carrier & opl::kKeyScaleLevelBits)));
  // Only an additive instrument hears its modulator directly, so only then is it scaled.
  const bool additive = (InstrumentByte(ch.instrument, kFeedbackConnection) & 1) != 0;
  const int modulator_level =
      additive ? D00ScaleLevel(ch.modulator_level, ch.level) : ch.modulator_level;
  chip_.Write(opl::Modulator(opl::kLevel, c),
              static_cast<uint8_t>(modulator_level + (modulator & opl::kKeyScaleLevelBits)));
}

// Called on every tick for every channel. It adds the instrument's fine tune and the accumulated
// slide to the base F-number, and the sum wraps at 16 bits. Bits 8-12 of the result go to the
// key-on/block register, together with the key bit.
void D00Player::SetFreq(uint8_t c) {
  const Channel& ch = channels_[c];
  uint16_t freq = ch.freq;
  if (InstrumentFits(ch.instrument)) {
    freq = static_cast<uint16_t>(freq + InstrumentByte(ch.instrument, kFineTune));
  }
  freq = static_cast<uint16_t>(freq + ch.slide_sum);
  chip_.Write(opl::OfChannel(opl::kFNumberLow, c), static_cast<uint8_t>(freq & 0xFF));
  chip_.Write(opl::OfChannel(opl::kKeyOnBlock, c),
              static_cast<uint8_t>(((freq >> 8) & 31) | (ch.key ? opl::kKeyOn : 0)));
}

// Writes only the envelope, multiple, waveform and connection registers; SetVolume writes the
// levels. An instrument that does not fit in the module is skipped.
void D00Player::SetInstrument(uint8_t c) {
  const Channel& ch = channels_[c];
  if (!InstrumentFits(ch.instrument)) return;
  const auto field = [&](uint32_t n) { return InstrumentByte(ch.instrument, n); };
  chip_.Write(opl::Carrier(opl::kAttackDecay, c), field(kCarrierAttackDecay));
  chip_.Write(opl::Carrier(opl::kSustainRelease, c), field(kCarrierSustainRelease));
  chip_.Write(opl::Carrier(opl::kTremoloVibratoMultiple, c), field(kCarrierMultiple));
  chip_.Write(opl::Carrier(opl::kWaveform, c), field(kCarrierWaveform));
  chip_.Write(opl::Modulator(opl::kAttackDecay, c), field(kModulatorAttackDecay));
  chip_.Write(opl::Modulator(opl::kSustainRelease, c), field(kModulatorSustainRelease));
  chip_.Write(opl::Modulator(opl::kTremoloVibratoMultiple, c), field(kModulatorMultiple));
  chip_.Write(opl::Modulator(opl::kWaveform, c), field(kModulatorWaveform));
  chip_.Write(opl::OfChannel(opl::kFeedbackConnection, c), field(kFeedbackConnection));
}

// The key-off write comes first so that the key-on written by SetFreq starts a new attack. The
// instrument must be in place before the levels, which SetVolume reads from it.
void D00Player::PlayNote(uint8_t c) {
  chip_.Write(opl::OfChannel(opl::kKeyOnBlock, c), 0x00);  // the old note off
  SetInstrument(c);
  channels_[c].key = true;
  SetFreq(c);
  SetVolume(c);
}

// The step is added to ch.freq itself, so the drift stays there until the next note sets a new
// frequency. With a depth of 4 and a first count of 2, the pitch rises for 2 ticks and then
// reverses every 5 ticks (depth + 1).
void D00Player::Vibrato(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.vibrato_depth == 0) return;
  if (ch.vibrato_count != 0) {
    --ch.vibrato_count;
  } else {
    ch.vibrato_count = ch.vibrato_depth;
    ch.vibrato_step = static_cast<int16_t>(-ch.vibrato_step);
  }
  ch.freq = static_cast<uint16_t>(ch.freq + ch.vibrato_step);
  SetFreq(c);
}

}  // namespace music
