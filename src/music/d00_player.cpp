#include "music/d00_player.h"

namespace music {

namespace {

// Modulator operator offset of each channel; the carrier is 3 above.
constexpr std::array<uint8_t, 9> kOperator{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// F-numbers of C, C#, ... B.
constexpr std::array<uint16_t, 12> kNoteFreq{340, 363, 385, 408, 432, 458,
                                             485, 514, 544, 577, 611, 647};

constexpr std::array<uint8_t, 6> kSignature{0x4A, 0x43, 0x48, 0x26, 0x02, 0x66};

// Header fields.
constexpr uint32_t kTypeAt = 6;
constexpr uint32_t kVersionAt = 7;
constexpr uint32_t kSoundCardAt = 10;
constexpr uint32_t kSubsongTableAt = 107;
constexpr uint32_t kSequenceTableAt = 109;
constexpr uint32_t kInstrumentTableAt = 111;
constexpr uint32_t kInfoTextAt = 113;
constexpr uint32_t kSpfxTableAt = 115;

// Subsong table entry: nine track offsets, nine channel volumes, padding.
constexpr uint32_t kSubsongSize = 32;
constexpr uint32_t kVolumesAt = 18;

// Instrument fields beyond the nine operator and connection bytes.
constexpr uint32_t kFineTune = 11;
constexpr uint32_t kRestartTime = 12;
constexpr uint32_t kRestartSustain = 13;

// SpFX entry fields.
constexpr uint32_t kSpfxInstrument = 0;  // bit 15: fixed pitch
constexpr uint32_t kSpfxHalfNote = 2;
constexpr uint32_t kSpfxModLevel = 3;  // FFh keeps the level
constexpr uint32_t kSpfxModLevelAdd = 4;
constexpr uint32_t kSpfxDuration = 5;
constexpr uint32_t kSpfxNext = 6;

// Order list entries.
constexpr uint16_t kEndOfTrack = 0xFFFE;
constexpr uint16_t kJump = 0xFFFF;
constexpr uint16_t kSetSpeed = 0x9000;
constexpr uint16_t kTranspose = 0x8000;
constexpr uint16_t kEndOfPattern = 0xFFFF;

// Effects.
constexpr uint8_t kCutVoice = 0x6;
constexpr uint8_t kVibrato = 0x7;
constexpr uint8_t kSetLevel = 0x9;
constexpr uint8_t kSetSpfx = 0xB;
constexpr uint8_t kSetInstrument = 0xC;
constexpr uint8_t kSlideUp = 0xD;
constexpr uint8_t kSlideDown = 0xE;

constexpr uint8_t kVibratoSet = 1;
constexpr uint8_t kSlideSet = 2;

uint16_t NoteFreq(uint8_t note) {
  return static_cast<uint16_t>(kNoteFreq[note % 12u] + ((note / 12u) << 10));
}

}  // namespace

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
  if (level > 63 && attenuation > 63) {
    for (const Miss& miss : kMisses) {
      if (miss.level == level && miss.attenuation == attenuation) result += miss.step;
    }
  }
  return result;
}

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
  for (uint32_t i = 0; i < kSignature.size(); ++i) {
    if (module[i] != kSignature[i]) return false;
  }
  if (module[kTypeAt] != 0 || module[kVersionAt] != 4 || module[kSubsongCountAt] == 0 ||
      module[kSoundCardAt] != 0) {
    return false;
  }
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
  chip_.Write(0x01, 0x20);  // waveform select on
  current_subsong_ = static_cast<uint8_t>(number > 0xFF ? 0xFF : number);
}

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

void D00Player::StepSpfx(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.spfx_delay != 0) {
    --ch.spfx_delay;
  } else {
    const uint16_t next = Word(SpfxAt(ch.spfx) + kSpfxNext);
    if (next == kNone || !SpfxFits(next)) {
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
  const auto add = static_cast<int8_t>(Byte(SpfxAt(ch.spfx) + kSpfxModLevelAdd));
  ch.modulator_level = static_cast<uint8_t>((ch.modulator_level + add) & 63);
  SetVolume(c);
}

void D00Player::StepRowClock(uint8_t c) {
  Channel& ch = channels_[c];
  if (ch.clock <= 0x7F) {
    // Hard restart: the coming note's attack starts from a quick release of the old one.
    if (ch.next_note != 0 && InstrumentFits(ch.instrument) &&
        ch.clock == InstrumentByte(ch.instrument, kRestartTime)) {
      chip_.Write(static_cast<uint8_t>(0x83 + kOperator[c]),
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
      ch.transpose = static_cast<int16_t>((entry & 0x100) != 0 ? -(entry & 0xFF) : entry & 0xFF);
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
      if (count < 0x40) {
        NoteEvent(c, count, static_cast<uint8_t>(event & 0xFF));
        return;
      }
      if (Effect(c, event)) return;
    }
  }
}

void D00Player::NoteEvent(uint8_t c, uint8_t count, uint8_t note) {
  Channel& ch = channels_[c];
  if (note == 0x00 || note == 0x80) {  // rest
    ch.key = false;
    SetFreq(c);
  }
  if (note == 0x00 || note == 0x80 || note == 0x7E) {  // rest or hold
    ch.rest = count;
    ch.next_note = 0;
    return;
  }
  if ((ch.row_effects & kVibratoSet) == 0) ch.vibrato_depth = 0;
  if ((ch.row_effects & kSlideSet) == 0) ch.slide_sum = ch.slide = 0;
  note =
      note > 0x80 ? static_cast<uint8_t>(note - 0x80) : static_cast<uint8_t>(note + ch.transpose);
  ch.note = note;
  if (ch.spfx_start != kNone && count < 0x20 && SpfxFits(ch.spfx_start)) {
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
      ch.modulator_level = InstrumentFits(ch.instrument)
                               ? static_cast<uint8_t>(InstrumentByte(ch.instrument, 7) & 63)
                               : uint8_t{0};
    }
  }
  ch.freq = NoteFreq(note);
  if (count < 0x20) {
    PlayNote(c);
  } else {  // tied: new pitch, no new attack
    SetFreq(c);
    count = static_cast<uint8_t>(count - 0x20);
  }
  ch.rest = count;
}

bool D00Player::Effect(uint8_t c, uint16_t event) {
  Channel& ch = channels_[c];
  const uint16_t op = event & 0x0FFF;
  switch (event >> 12) {
    case kCutVoice: {
      const uint16_t instrument = ch.instrument;
      ch.instrument = 0;
      PlayNote(c);
      ch.instrument = instrument;
      ch.rest = op;
      return true;
    }
    case kVibrato:
      ch.vibrato_step = static_cast<int16_t>(op & 0xFF);
      ch.vibrato_depth = static_cast<uint8_t>(op >> 8);
      ch.vibrato_count = static_cast<uint8_t>(op >> 9);
      ch.row_effects |= kVibratoSet;
      break;
    case kSetLevel: {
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
      ch.modulator_level =
          InstrumentFits(op) ? static_cast<uint8_t>(InstrumentByte(op, 7) & 63) : uint8_t{0};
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

void D00Player::SetVolume(uint8_t c) {
  const Channel& ch = channels_[c];
  if (!InstrumentFits(ch.instrument)) return;
  const uint8_t op = kOperator[c];
  const uint8_t carrier = InstrumentByte(ch.instrument, 2);
  const uint8_t modulator = InstrumentByte(ch.instrument, 7);
  chip_.Write(static_cast<uint8_t>(0x43 + op),
              static_cast<uint8_t>(D00ScaleLevel(carrier & 63, ch.level) + (carrier & 0xC0)));
  // Only an additive instrument hears its modulator directly, so only then is it scaled.
  const bool additive = (InstrumentByte(ch.instrument, 10) & 1) != 0;
  const int modulator_level =
      additive ? D00ScaleLevel(ch.modulator_level, ch.level) : ch.modulator_level;
  chip_.Write(static_cast<uint8_t>(0x40 + op),
              static_cast<uint8_t>(modulator_level + (modulator & 0xC0)));
}

void D00Player::SetFreq(uint8_t c) {
  const Channel& ch = channels_[c];
  uint16_t freq = ch.freq;
  if (InstrumentFits(ch.instrument)) {
    freq = static_cast<uint16_t>(freq + InstrumentByte(ch.instrument, kFineTune));
  }
  freq = static_cast<uint16_t>(freq + ch.slide_sum);
  chip_.Write(static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(freq & 0xFF));
  chip_.Write(static_cast<uint8_t>(0xB0 + c),
              static_cast<uint8_t>(((freq >> 8) & 31) | (ch.key ? 0x20 : 0)));
}

void D00Player::SetInstrument(uint8_t c) {
  const Channel& ch = channels_[c];
  if (!InstrumentFits(ch.instrument)) return;
  const uint8_t op = kOperator[c];
  const auto field = [&](uint32_t n) { return InstrumentByte(ch.instrument, n); };
  chip_.Write(static_cast<uint8_t>(0x63 + op), field(0));
  chip_.Write(static_cast<uint8_t>(0x83 + op), field(1));
  chip_.Write(static_cast<uint8_t>(0x23 + op), field(3));
  chip_.Write(static_cast<uint8_t>(0xE3 + op), field(4));
  chip_.Write(static_cast<uint8_t>(0x60 + op), field(5));
  chip_.Write(static_cast<uint8_t>(0x80 + op), field(6));
  chip_.Write(static_cast<uint8_t>(0x20 + op), field(8));
  chip_.Write(static_cast<uint8_t>(0xE0 + op), field(9));
  chip_.Write(static_cast<uint8_t>(0xC0 + c), field(10));
}

void D00Player::PlayNote(uint8_t c) {
  chip_.Write(static_cast<uint8_t>(0xB0 + c), 0x00);  // the old note off
  SetInstrument(c);
  channels_[c].key = true;
  SetFreq(c);
  SetVolume(c);
}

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
