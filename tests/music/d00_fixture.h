// Small D00 modules (version 4, one subsong) built in the tests, independent of the song.
//   auto module = music_test::BuildD00({{.channel = 0, .speed = 32, .pattern = {0x0330, 0x0300}}});
// Every channel selects instrument 0 and then loops its one pattern for ever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music_test {

struct FixtureChannel {
  uint8_t channel = 0;
  uint16_t speed = 32;            // a row every 128 / speed ticks
  std::vector<uint16_t> pattern;  // event words, without the instrument select and the end mark
};

inline void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t word) {
  out[at] = static_cast<uint8_t>(word & 0xFF);
  out[at + 1] = static_cast<uint8_t>(word >> 8);
}

inline void AppendWord(std::vector<uint8_t>& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

inline std::vector<uint8_t> BuildD00(const std::vector<FixtureChannel>& channels,
                                     uint8_t speed = 70, const std::string& title = "Fixture",
                                     const std::string& author = "Tests") {
  std::vector<uint8_t> m(119, 0);
  const uint8_t signature[6] = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66};
  for (size_t i = 0; i < 6; ++i) m[i] = signature[i];
  m[6] = 0;  // type
  m[7] = 4;  // version
  m[8] = speed;
  m[9] = 1;  // subsongs
  m[10] = 0;
  for (size_t i = 0; i < 32; ++i) {
    m[11 + i] = static_cast<uint8_t>(i < title.size() ? title[i] : ' ');
    m[43 + i] = static_cast<uint8_t>(i < author.size() ? author[i] : ' ');
  }

  // Subsong table: nine track offsets, nine volumes, five spare bytes.
  const size_t subsongs_at = m.size();
  m.resize(m.size() + 32, 0);
  PutWord(m, 107, static_cast<uint16_t>(subsongs_at));

  // Tracks: speed, then the order list "pattern n, jump to entry 0".
  for (size_t n = 0; n < channels.size(); ++n) {
    PutWord(m, subsongs_at + 2 * channels[n].channel, static_cast<uint16_t>(m.size()));
    AppendWord(m, channels[n].speed);
    AppendWord(m, static_cast<uint16_t>(n));
    AppendWord(m, 0xFFFF);
    AppendWord(m, 0x0000);
  }

  const size_t sequences_at = m.size();
  PutWord(m, 109, static_cast<uint16_t>(sequences_at));
  m.resize(m.size() + 2 * channels.size(), 0);
  for (size_t n = 0; n < channels.size(); ++n) {
    PutWord(m, sequences_at + 2 * n, static_cast<uint16_t>(m.size()));
    AppendWord(m, 0xC000);  // instrument 0
    for (uint16_t word : channels[n].pattern) AppendWord(m, word);
    AppendWord(m, 0xFFFF);
  }

  // Instrument 0: a plain two-operator organ tone that sustains while keyed.
  PutWord(m, 111, static_cast<uint16_t>(m.size()));
  const uint8_t organ[16] = {0xF2, 0x35, 0x00, 0x21, 0x00, 0xF2, 0x35,
                             0x1A, 0x21, 0x00, 0x0C, 0x00, 0x00, 0x00};
  m.insert(m.end(), organ, organ + 16);

  // An unused SpFX entry, then the empty information text.
  PutWord(m, 115, static_cast<uint16_t>(m.size()));
  const uint8_t spfx[8] = {0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF};
  m.insert(m.end(), spfx, spfx + 8);
  PutWord(m, 113, static_cast<uint16_t>(m.size()));
  AppendWord(m, 0xFFFF);
  PutWord(m, 117, 0xFFFF);
  return m;
}

}  // namespace music_test
