// The OPL2's (Yamaha YM3812's) interface as its datasheet numbers it: the two offsets a card
// decodes from its base port, the status bits, and the register map with its fields. The chip,
// the players that write it and the tests that read it back all take the numbers from here.
//   pc.Out8(base + opl::kAddressOffset, opl::Carrier(opl::kSustainRelease, channel));
//   bool sounding = (fm.written(opl::kKeyOnBlock + channel) & opl::kKeyOn) != 0;
// Freestanding: the DOS program's player includes it too.
#pragma once

#include <cstdint>

namespace pc::opl {

// Offsets from the card's base port.
inline constexpr uint16_t kAddressOffset = 0;  // write: register address; read: status
inline constexpr uint16_t kDataOffset = 1;     // write: data for the register addressed last

// The status byte.
inline constexpr uint8_t kStatusIrq = 0x80;     // a timer flag is up
inline constexpr uint8_t kStatusTimer1 = 0x40;  // timer 1 overflowed
inline constexpr uint8_t kStatusTimer2 = 0x20;  // timer 2 overflowed
inline constexpr uint8_t kStatusTimerBits = kStatusIrq | kStatusTimer1 | kStatusTimer2;
inline constexpr uint8_t kStatusOpl2 = 0x06;  // bits 2-1 read 1 on the OPL2, 0 on an OPL3

// Registers of the whole chip.
inline constexpr uint8_t kTest = 0x01;
inline constexpr uint8_t kWaveformSelectEnable = 0x20;  // in kTest
inline constexpr uint8_t kTimer1Preset = 0x02;          // overflows every (256 - preset) x 80 us
inline constexpr uint8_t kTimer2Preset = 0x03;          // overflows every (256 - preset) x 320 us
inline constexpr uint8_t kTimerControl = 0x04;
inline constexpr uint8_t kIrqReset = 0x80;    // clears both flags; the other bits are ignored
inline constexpr uint8_t kMaskTimer1 = 0x40;  // a masked timer's flag is cleared and stays so
inline constexpr uint8_t kMaskTimer2 = 0x20;
inline constexpr uint8_t kStartTimer2 = 0x02;
inline constexpr uint8_t kStartTimer1 = 0x01;
inline constexpr uint8_t kCsmNoteSelect = 0x08;
inline constexpr uint8_t kRhythm = 0xBD;  // AM / vibrato depth, rhythm mode and its drums

// Registers of each operator: the base plus the operator's offset.
inline constexpr uint8_t kTremoloVibratoMultiple = 0x20;
inline constexpr uint8_t kLevel = 0x40;  // key scale level (bits 7-6), attenuation 0..63
inline constexpr uint8_t kAttackDecay = 0x60;
inline constexpr uint8_t kSustainRelease = 0x80;
inline constexpr uint8_t kWaveform = 0xE0;
inline constexpr uint8_t kKeyScaleLevelBits = 0xC0;  // in kLevel
inline constexpr uint8_t kAttenuationBits = 0x3F;    // in kLevel

// Registers of each channel: the base plus the channel's number.
inline constexpr uint8_t kFNumberLow = 0xA0;
inline constexpr uint8_t kKeyOnBlock = 0xB0;  // key on, block (bits 4-2), F-number bits 9-8
inline constexpr uint8_t kKeyOn = 0x20;       // in kKeyOnBlock
inline constexpr uint8_t kFeedbackConnection = 0xC0;

inline constexpr uint8_t kChannels = 9;
// The operator offset of each channel's modulator; its carrier's is kCarrierOffset above.
inline constexpr uint8_t kModulatorOffset[kChannels] = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                        0x0A, 0x10, 0x11, 0x12};
inline constexpr uint8_t kCarrierOffset = 3;

// The register `base` of a channel's modulator or carrier.
constexpr uint8_t Modulator(uint8_t base, uint8_t channel) {
  return static_cast<uint8_t>(base + kModulatorOffset[channel]);
}
constexpr uint8_t Carrier(uint8_t base, uint8_t channel) {
  return static_cast<uint8_t>(base + kModulatorOffset[channel] + kCarrierOffset);
}
// The register `base` of a channel.
constexpr uint8_t OfChannel(uint8_t base, uint8_t channel) {
  return static_cast<uint8_t>(base + channel);
}

}  // namespace pc::opl
