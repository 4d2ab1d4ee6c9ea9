// The layout of a D00 module of version 4 (the EdLib tracker's packed format): where each table
// and field lies and what its marks mean. The player reads modules by it, the song compiler
// writes them by it and the tests build their fixtures by it. Little-endian words; every offset
// counts from the module's first byte.
//   uint16_t instruments = Word(module, d00::kInstrumentTableAt);
//   uint8_t fine_tune = module[instruments + d00::kInstrumentSize * n + d00::kFineTune];
// Freestanding: the DOS program's player includes it too.
#pragma once

#include <cstdint>

namespace music::d00 {

// The header.
inline constexpr uint8_t kSignature[6] = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66};
inline constexpr uint32_t kTypeAt = 6;     // 0
inline constexpr uint32_t kVersionAt = 7;  // 4
inline constexpr uint32_t kTickRateAt = 8;
inline constexpr uint32_t kSubsongCountAt = 9;
inline constexpr uint32_t kSoundCardAt = 10;  // 0
inline constexpr uint32_t kTitleAt = 11;
inline constexpr uint32_t kAuthorAt = 43;
inline constexpr uint32_t kNameSize = 32;  // title and author, padded with spaces
// The table offsets, one word each.
inline constexpr uint32_t kSubsongTableAt = 107;
inline constexpr uint32_t kSequenceTableAt = 109;
inline constexpr uint32_t kInstrumentTableAt = 111;
inline constexpr uint32_t kInfoTextAt = 113;
inline constexpr uint32_t kSpfxTableAt = 115;
inline constexpr uint32_t kEndMarkAt = 117;  // FFFFh
inline constexpr uint32_t kHeaderSize = 119;
inline constexpr uint8_t kVersion = 4;

inline constexpr int kChannels = 9;

// A subsong: the nine channels' track offsets (0: no track), their volumes, padding.
inline constexpr uint32_t kSubsongSize = 32;
inline constexpr uint32_t kVolumesAt = 18;

// A track: its speed word, then the order list. Order list entries:
inline constexpr uint16_t kEndOfTrack = 0xFFFE;
inline constexpr uint16_t kJump = 0xFFFF;           // followed by the entry to go on at
inline constexpr uint16_t kSetSpeed = 0x9000;       // 90ss; replays the entry before it
inline constexpr uint16_t kTranspose = 0x8000;      // 80tt up, 81tt down; the pattern follows
inline constexpr uint16_t kTransposeDown = 0x0100;  // in kTranspose

// A pattern: event words ended by kEndOfPattern. An event word below kEffectCount << 8 is a
// note event (count << 8 | note) taking 1 + (count & 1Fh) rows.
inline constexpr uint16_t kEndOfPattern = 0xFFFF;
inline constexpr uint8_t kEffectCount = 0x40;
inline constexpr uint8_t kTieCount = 0x20;  // a count from 20h on: tied, no new attack
inline constexpr uint8_t kRestNote = 0x00;
inline constexpr uint8_t kHoldNote = 0x7E;
inline constexpr uint8_t kFixedNote = 0x80;  // 80h alone rests; above, a pitch without transpose
// An effect word: its number in bits 15-12, its operand in bits 11-0.
inline constexpr uint8_t kCutVoice = 0x6;
inline constexpr uint8_t kVibrato = 0x7;
inline constexpr uint8_t kSetLevel = 0x9;
inline constexpr uint8_t kSetSpfx = 0xB;
inline constexpr uint8_t kSetInstrument = 0xC;
inline constexpr uint8_t kSlideUp = 0xD;
inline constexpr uint8_t kSlideDown = 0xE;
constexpr uint16_t Effect(uint8_t number, uint16_t operand) {
  return static_cast<uint16_t>(number << 12 | (operand & 0x0FFF));
}

// An instrument: the chip's operator and channel bytes, then the player's own.
inline constexpr uint32_t kInstrumentSize = 16;
inline constexpr uint32_t kCarrierAttackDecay = 0;
inline constexpr uint32_t kCarrierSustainRelease = 1;
inline constexpr uint32_t kCarrierLevel = 2;
inline constexpr uint32_t kCarrierMultiple = 3;
inline constexpr uint32_t kCarrierWaveform = 4;
inline constexpr uint32_t kModulatorAttackDecay = 5;
inline constexpr uint32_t kModulatorSustainRelease = 6;
inline constexpr uint32_t kModulatorLevel = 7;
inline constexpr uint32_t kModulatorMultiple = 8;
inline constexpr uint32_t kModulatorWaveform = 9;
inline constexpr uint32_t kFeedbackConnection = 10;  // bit 0: additive
inline constexpr uint32_t kFineTune = 11;            // added to the F-number
inline constexpr uint32_t kRestartTime = 12;         // hard restart: ticks before the next note
inline constexpr uint32_t kRestartSustain = 13;      // ... and the carrier's sustain / release

// An SpFX entry.
inline constexpr uint32_t kSpfxSize = 8;
inline constexpr uint32_t kSpfxInstrument = 0;  // word; bit 15: fixed pitch
inline constexpr uint32_t kSpfxHalfNote = 2;
inline constexpr uint32_t kSpfxModLevel = 3;  // FFh keeps the level
inline constexpr uint32_t kSpfxModLevelAdd = 4;
inline constexpr uint32_t kSpfxDuration = 5;
inline constexpr uint32_t kSpfxNext = 6;  // word; FFFFh ends the chain
inline constexpr uint16_t kSpfxEnd = 0xFFFF;

// The information text ends at the first FFFFh word.
inline constexpr uint16_t kInfoTextEnd = 0xFFFF;

}  // namespace music::d00
