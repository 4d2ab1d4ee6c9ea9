// Small D00 modules (version 4) built in the tests, independent of the song.
//   auto module = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {0x0330, 0x0300}}});
// Every channel of BuildD00 selects instrument 0 and then loops its one pattern for ever;
// BuildModule lays out any set of subsongs, order lists, patterns, instruments and SpFX entries.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "music/d00_layout.h"

namespace music_test {

namespace d00 = music::d00;

struct TrackSpec {
  uint8_t channel = 0;
  uint16_t speed = 32;           // a row every 128 / speed ticks
  std::vector<uint16_t> orders;  // the order list, as written
};

struct SubsongSpec {
  std::vector<TrackSpec> tracks;
  std::array<uint8_t, 9> volumes{};  // channel attenuation
};

using Instrument = std::array<uint8_t, d00::kInstrumentSize>;
using SpfxEntry = std::array<uint8_t, d00::kSpfxSize>;

struct ModuleSpec {
  std::vector<SubsongSpec> subsongs;
  std::vector<std::vector<uint16_t>> patterns;  // event words; the end mark is added
  std::vector<Instrument> instruments;
  std::vector<SpfxEntry> spfx;
  uint8_t version = 4;
  uint8_t speed = 70;
  std::string title = "Fixture";
  std::string author = "Tests";
};

// A plain two-operator organ tone that sustains while keyed.
inline constexpr Instrument kOrgan = {0xF2, 0x35, 0x00, 0x21, 0x00, 0xF2, 0x35, 0x1A,
                                      0x21, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00};

inline void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t word) {
  out[at] = static_cast<uint8_t>(word & 0xFF);
  out[at + 1] = static_cast<uint8_t>(word >> 8);
}

inline uint16_t GetWord(const std::vector<uint8_t>& in, size_t at) {
  return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

inline void AppendWord(std::vector<uint8_t>& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

// Layout: header, subsong table, tracks, instruments, SpFX table, sequence table, patterns,
// and the empty information text as the last two bytes.
inline std::vector<uint8_t> BuildModule(const ModuleSpec& layout) {
  std::vector<uint8_t> m(d00::kHeaderSize, 0);
  std::copy(std::begin(d00::kSignature), std::end(d00::kSignature), m.begin());
  m[d00::kTypeAt] = 0;
  m[d00::kVersionAt] = layout.version;
  m[d00::kTickRateAt] = layout.speed;
  m[d00::kSubsongCountAt] = static_cast<uint8_t>(layout.subsongs.size());
  m[d00::kSoundCardAt] = 0;
  for (size_t i = 0; i < d00::kNameSize; ++i) {
    m[d00::kTitleAt + i] = static_cast<uint8_t>(i < layout.title.size() ? layout.title[i] : ' ');
    m[d00::kAuthorAt + i] = static_cast<uint8_t>(i < layout.author.size() ? layout.author[i] : ' ');
  }
  PutWord(m, d00::kEndMarkAt, 0xFFFF);

  // Subsong table: nine track offsets, nine volumes, five spare bytes each.
  const size_t subsongs_at = m.size();
  PutWord(m, d00::kSubsongTableAt, static_cast<uint16_t>(subsongs_at));
  m.resize(m.size() + d00::kSubsongSize * layout.subsongs.size(), 0);
  for (size_t s = 0; s < layout.subsongs.size(); ++s) {
    const size_t entry = subsongs_at + d00::kSubsongSize * s;
    for (size_t c = 0; c < d00::kChannels; ++c)
      m[entry + d00::kVolumesAt + c] = layout.subsongs[s].volumes[c];
    for (const TrackSpec& track : layout.subsongs[s].tracks) {
      PutWord(m, entry + 2 * track.channel, static_cast<uint16_t>(m.size()));
      AppendWord(m, track.speed);
      for (uint16_t word : track.orders) AppendWord(m, word);
    }
  }

  PutWord(m, d00::kInstrumentTableAt, static_cast<uint16_t>(m.size()));
  for (const Instrument& instrument : layout.instruments)
    m.insert(m.end(), instrument.begin(), instrument.end());

  PutWord(m, d00::kSpfxTableAt, static_cast<uint16_t>(m.size()));
  for (const SpfxEntry& entry : layout.spfx) m.insert(m.end(), entry.begin(), entry.end());

  const size_t sequences_at = m.size();
  PutWord(m, d00::kSequenceTableAt, static_cast<uint16_t>(sequences_at));
  m.resize(m.size() + 2 * layout.patterns.size(), 0);
  for (size_t n = 0; n < layout.patterns.size(); ++n) {
    PutWord(m, sequences_at + 2 * n, static_cast<uint16_t>(m.size()));
    for (uint16_t word : layout.patterns[n]) AppendWord(m, word);
    AppendWord(m, d00::kEndOfPattern);
  }

  PutWord(m, d00::kInfoTextAt, static_cast<uint16_t>(m.size()));
  AppendWord(m, d00::kInfoTextEnd);
  return m;
}

struct FixtureChannel {
  uint8_t channel = 0;
  uint16_t speed = 32;            // a row every 128 / speed ticks
  std::vector<uint16_t> pattern;  // event words, without the instrument select and the end mark
};

inline std::vector<uint8_t> BuildD00(const std::vector<FixtureChannel>& channels,
                                     uint8_t speed = 70, const std::string& title = "Fixture",
                                     const std::string& author = "Tests") {
  ModuleSpec layout;
  layout.speed = speed;
  layout.title = title;
  layout.author = author;
  layout.subsongs.resize(1);
  for (size_t n = 0; n < channels.size(); ++n) {
    // Pattern n, then a jump back to order entry 0.
    layout.subsongs[0].tracks.push_back(
        {channels[n].channel, channels[n].speed, {static_cast<uint16_t>(n), d00::kJump, 0x0000}});
    std::vector<uint16_t> pattern{d00::Effect(d00::kSetInstrument, 0)};
    pattern.insert(pattern.end(), channels[n].pattern.begin(), channels[n].pattern.end());
    layout.patterns.push_back(pattern);
  }
  layout.instruments = {kOrgan};
  layout.spfx = {{0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}};  // unused, but the table must lie inside
  return BuildModule(layout);
}

}  // namespace music_test
