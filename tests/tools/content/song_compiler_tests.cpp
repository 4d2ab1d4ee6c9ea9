#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/song_compiler.h"

namespace content {
namespace {

using Words = std::vector<uint16_t>;

uint16_t WordAt(const std::vector<uint8_t>& module, size_t at) {
  return static_cast<uint16_t>(module.at(at) | module.at(at + 1) << 8);
}

// Words from `at` up to and including the first `end` word.
Words WordsUpTo(const std::vector<uint8_t>& module, size_t at, uint16_t end) {
  Words words;
  do {
    words.push_back(WordAt(module, at));
    at += 2;
  } while (words.back() != end);
  return words;
}

constexpr size_t kSubsongField = 107;
constexpr size_t kSequenceField = 109;
constexpr size_t kInstrumentField = 111;
constexpr size_t kInfoField = 113;
constexpr size_t kSpfxField = 115;

const std::string kPreamble =
    "song \"T\"\n"
    "author \"A\"\n"
    "instrument i 01 02 03 04 00 | 05 06 07 08 01 | 0A | 0B | 00 0D\n";

// A song with one pattern (instrument i selected first) played by channel 0.
std::vector<uint8_t> CompilePattern(const std::string& rows, const std::string& orders = "p") {
  return CompileSong(kPreamble + "pattern p\n  @i " + rows + "\nchannel 0 speed 16\n  " + orders +
                     "\n");
}

Words PatternWords(const std::vector<uint8_t>& module, size_t pattern) {
  size_t sequence = WordAt(module, kSequenceField);
  return WordsUpTo(module, WordAt(module, sequence + 2 * pattern), 0xFFFF);
}

Words TrackWords(const std::vector<uint8_t>& module, size_t channel) {
  size_t track = WordAt(module, WordAt(module, kSubsongField) + 2 * channel);
  Words words = WordsUpTo(module, track + 2, 0xFFFF);  // the order list after the speed
  words.insert(words.begin(), WordAt(module, track));
  words.push_back(WordAt(module, track + 2 * words.size()));
  return words;
}

TEST(SongCompilerTest, LaysOutAMinimalModule) {
  std::vector<uint8_t> module = CompileSong(kPreamble +
                                            "tickrate 50\n"
                                            "pattern p\n"
                                            "  @i L5 C-4 ... --- ~D-4 !C-3 ...\n"
                                            "channel 2 speed 16 att 3\n"
                                            "  p\n");
  // Header 119, subsong 32, track 8, sequence table 2, pattern 14, instrument 16, info 2.
  ASSERT_EQ(module.size(), 193u);
  const std::vector<uint8_t> head = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66, 0, 4, 50, 1, 0, 'T'};
  EXPECT_EQ(std::vector<uint8_t>(module.begin(), module.begin() + 12), head);
  EXPECT_EQ(std::string(module.begin() + 11, module.begin() + 43), "T" + std::string(31, ' '));
  EXPECT_EQ(std::string(module.begin() + 43, module.begin() + 75), "A" + std::string(31, ' '));
  EXPECT_EQ(std::vector<uint8_t>(module.begin() + 75, module.begin() + 107),
            std::vector<uint8_t>(32, 0));
  EXPECT_EQ(WordAt(module, kSubsongField), 119);
  EXPECT_EQ(WordAt(module, kSequenceField), 159);
  EXPECT_EQ(WordAt(module, kInstrumentField), 175);
  EXPECT_EQ(WordAt(module, kInfoField), 191);
  EXPECT_EQ(WordAt(module, kSpfxField), 191);
  EXPECT_EQ(WordAt(module, 117), 0xFFFF);

  for (size_t c = 0; c < 9; ++c) EXPECT_EQ(WordAt(module, 119 + 2 * c), c == 2 ? 151 : 0) << c;
  for (size_t c = 0; c < 9; ++c) EXPECT_EQ(module[137 + c], c == 2 ? 3 : 0) << c;
  EXPECT_EQ(std::vector<uint8_t>(module.begin() + 146, module.begin() + 151),
            std::vector<uint8_t>(5, 0));

  EXPECT_EQ(TrackWords(module, 2), (Words{16, 0, 0xFFFF, 0}));
  EXPECT_EQ(WordAt(module, 159), 161);
  EXPECT_EQ(PatternWords(module, 0),
            (Words{0xC000, 0x9005, 0x0130, 0x0000, 0x2032, 0x01A4, 0xFFFF}));
  const std::vector<uint8_t> instrument = {1, 2, 3,    4,    0,    5,    6, 7,
                                           8, 1, 0x0A, 0x0B, 0x00, 0x0D, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(module.begin() + 175, module.begin() + 191), instrument);
  EXPECT_EQ(module[191], 0xFF);
  EXPECT_EQ(module[192], 0xFF);
}

TEST(SongCompilerTest, EncodesRows) {
  struct Case {
    std::string rows;
    Words words;  // between the instrument select and the pattern end
  };
  const std::string hold32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += " ...";
    return s;
  }();
  const Case cases[] = {
      {"C-4 ... ... ...", {0x0330}},
      {"C#4 E-7 B-7 C#0", {0x0031, 0x0058, 0x005F, 0x0001}},
      {"C-4" + hold32, {0x1F30, 0x007E}},            // 33 rows: a full note event, then a hold
      {"---" + hold32, {0x1F00, 0x0000}},            // a long rest stays a rest
      {"~E-4" + hold32, {0x3F34, 0x007E}},           // a long tie goes on as a hold
      {"... C-4", {0x007E, 0x0030}},                 // a pattern may start by holding the last note
      {"C-4 L9 ... ...", {0x0030, 0x9009, 0x017E}},  // a level change inside a held note
      {"vib:5,3 A-5 ...", {0x7503, 0x0145}},
      {"slide:-32 !B-2 --- ...", {0xE020, 0x00A3, 0x0100}},
      {"slide:+4095 C-4", {0xDFFF, 0x0030}},
      {"| ~E-4 ... | L63 @i !B-7 |", {0x2134, 0x903F, 0xC000, 0x00DF}},
  };
  for (const Case& c : cases) {
    Words expected = {0xC000};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    expected.push_back(0xFFFF);
    EXPECT_EQ(PatternWords(CompilePattern(c.rows), 0), expected) << c.rows;
  }
}

TEST(SongCompilerTest, WritesOrderListsWithTransposesThatSurviveTheLoop) {
  struct Case {
    std::string orders;
    Words track;
  };
  const Case cases[] = {
      {"p", {16, 0, 0xFFFF, 0}},
      // The first entry restates transpose 0, since after the jump the last one (-3) is in force.
      {"p p+5 p+5 p-3", {16, 0x8000, 0, 0x8005, 0, 0, 0x8103, 0, 0xFFFF, 0}},
      {"p+2*3", {16, 0x8002, 0, 0, 0, 0xFFFF, 0}},
      {"p-12 | q | p", {16, 0x810C, 0, 0x8000, 1, 0, 0xFFFF, 0}},
      // The jump names the loop's first word: its transpose, when the one in force after the
      // last entry (+5) differs from its own; counted from the word after the speed.
      {"p |: q q+5", {16, 0, 0x8000, 1, 0x8005, 1, 0xFFFF, 1}},
      {"p p-2 |: q-2 q+5 p-2", {16, 0, 0x8102, 0, 1, 0x8005, 1, 0x8102, 0, 0xFFFF, 3}},
      // The same transpose on both ways in: stated once, where it changes.
      {"p+3 |: q+3 p+3", {16, 0x8003, 0, 1, 0, 0xFFFF, 2}},
      {"p q |: q", {16, 0, 1, 1, 0xFFFF, 2}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> module =
        CompileSong(kPreamble + "pattern p\n  @i C-4\npattern q\n  E-4\nchannel 0 speed 16\n  " +
                    c.orders + "\n");
    EXPECT_EQ(TrackWords(module, 0), c.track) << c.orders;
  }
}

TEST(SongCompilerTest, AcceptsChannelsOfDifferentSpeedsThatLoopTogether) {
  // 32 rows at speed 16 and 16 rows at speed 8 both last 256 ticks.
  std::vector<uint8_t> module = CompileSong(kPreamble +
                                            "pattern p\n  @i C-4 ... ... ... ... ... ... ...\n"
                                            "channel 0 speed 16\n  p*4\n"
                                            "channel 8 speed 8\n  p*2\n");
  EXPECT_EQ(TrackWords(module, 0)[0], 16);
  EXPECT_EQ(TrackWords(module, 8)[0], 8);
}

// The player restarts a hard-restart instrument at the end of every row of a note that a note
// (or the pattern's end) follows: such notes must be one row long, or end in a rest.
TEST(SongCompilerTest, HardRestartNotesMustBeOneRowOrEndInARest) {
  const std::string preamble =
      kPreamble + "instrument r 01 02 03 04 00 05 06 07 08 01 0A 0B 70 0F\n";
  struct Case {
    std::string song;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"pattern p\n  @r C-4 E-4 G-4 ---\n  G-4 ... --- C-5\nchannel 0 speed 16\n  p\n", ""},
      {"pattern p\n  @r C-4 ... E-4 ---\nchannel 0 speed 16\n  p\n",
       "line 6: a note of 2 rows of 'r' is cut after its first row"},
      {"pattern p\n  @r C-4 E-4 ...\nchannel 0 speed 16\n  p\n",  // the pattern's end
       "line 6: a note of 2 rows of 'r'"},
      {"pattern p\n  @r C-4 ~E-4 ... L5 G-4\nchannel 0 speed 16\n  p\n",  // a tie; an effect
       "line 6: a note of 2 rows of 'r'"},
      // Selecting instrument 0 reads to the player like a rest: no restart.
      {"pattern p\n  @r C-4 ~E-4 ... @i G-4\nchannel 0 speed 16\n  p\n", ""},
      {"pattern p\n  @i C-4 ... @r E-4 ---\nchannel 0 speed 16\n  p\n", ""},
      // The instrument carries over into the next pattern, and round the loop.
      {"pattern p\n  @r C-4 ---\npattern q\n  E-4 ... G-4 ---\nchannel 0 speed 16\n  p q\n",
       "line 8: a note of 2 rows of 'r'"},
      {"pattern p\n  C-4 ... E-4 ---\npattern q\n  @i C-4 @r G-4 ---\n"
       "channel 0 speed 16\n  q p\n",
       "line 6: a note of 2 rows of 'r'"},
      // Round the loop, not the introduction, comes before its first entry.
      {"pattern p\n  @i C-4 ---\npattern q\n  C-4 ... E-4 ---\npattern r\n  @r G-4 ---\n"
       "channel 0 speed 16\n  p |: q r\n",
       "line 8: a note of 2 rows of 'r'"},
      {"pattern p\n  @i C-4 ---\npattern q\n  C-4 ... E-4 ---\npattern r\n  @r G-4 ---\n"
       "channel 0 speed 16\n  r |: p q\n",
       ""},
  };
  for (const Case& c : cases) {
    try {
      CompileSong(preamble + c.song);
      EXPECT_TRUE(c.error.empty()) << "accepted:\n" << c.song;
    } catch (const std::runtime_error& error) {
      EXPECT_FALSE(c.error.empty()) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
          << "got: " << error.what() << "\nwanted: " << c.error;
    }
  }
}

TEST(SongCompilerTest, RejectsMalformedSongsNamingTheLine) {
  struct Case {
    std::string source;
    std::string message;  // must contain this
  };
  const std::string pattern = "pattern p\n  @i C-4\n";  // lines 4-5 after the preamble
  const Case cases[] = {
      {kPreamble + "tempo 70\n", "line 4: unknown statement 'tempo'"},
      {kPreamble + "  C-4\n", "line 4: indented line"},
      {"song \"T\n", "line 1: unterminated string"},
      {"song \"123456789012345678901234567890123\"\n", "line 1: text longer than 32"},
      {"song \"T\"\nsong \"U\"\n", "line 2: song given twice"},
      {"author \"A\"\ninstrument i 01 02 03 04 00 05 06 07 08 01 0A 0B 0C 0D\n"
       "pattern p\n  @i C-4\nchannel 0 speed 16\n  p\n",
       "line 6: missing 'song"},
      {"song \"T\"\nauthor \"A\"\ninstrument i 01 02 03 04 00 05 06 07 08 01 0A 0B 0C\n",
       "line 3: instrument takes a name and 14 hex bytes"},
      {"song \"T\"\nauthor \"A\"\ninstrument i 01 02 03 04 04 05 06 07 08 01 0A 0B 0C 0D\n",
       "line 3: waveforms must be 00..03"},
      {"song \"T\"\nauthor \"A\"\ninstrument i 01 02 03 04 00 05 06 07 08 01 0A 0B 0C G1\n",
       "line 3: 'G1' is not a two-digit hex byte"},
      {kPreamble + "instrument i 01 02 03 04 00 05 06 07 08 01 0A 0B 0C 0D\n",
       "line 4: instrument 'i' is defined twice"},
      {kPreamble + "pattern p\n  @i C-4\n  H-4\n", "line 6: 'H-4' is neither a note"},
      {kPreamble + "pattern p\n  @i C-8\n", "line 5: 'C-8' is neither a note"},
      {kPreamble + "pattern p\n  @i E#4\n", "line 5: 'E#4' is neither a note"},
      {kPreamble + "pattern p\n  @i C-0\n", "line 5: C-0 cannot be played"},
      {kPreamble + "pattern p\n  @x C-4\n", "line 5: unknown instrument 'x'"},
      {kPreamble + "pattern p\n  @i L64 C-4\n", "line 5: level must be a number 0..63"},
      {kPreamble + "pattern p\n  @i vib:16,1 C-4\n", "line 5: vibrato depth"},
      {kPreamble + "pattern p\n  @i vib:3 C-4\n", "line 5: vibrato is written"},
      {kPreamble + "pattern p\n  @i slide:8 C-4\n", "line 5: slide is written"},
      {kPreamble + "pattern p\n  @i slide:-4096 C-4\n", "line 5: slide step"},
      {kPreamble + "pattern p\n  @i C-4\n  L3\n", "line 6: effects without a row"},
      {kPreamble + "pattern p\n", "line 4: pattern 'p' has no rows"},
      {kPreamble + pattern + pattern, "line 6: pattern 'p' is defined twice"},
      {kPreamble + pattern + "channel 9 speed 16\n  p\n", "line 6: channel must be a number"},
      {kPreamble + pattern + "channel 0 speed 0\n  p\n", "line 6: speed must be a number 1..128"},
      {kPreamble + pattern + "channel 0 speed 16 att 64\n  p\n", "line 6: attenuation"},
      {kPreamble + pattern + "channel 0 speed 16\n", "line 6: channel has an empty order list"},
      {kPreamble + pattern + "channel 0 speed 16\n  p\nchannel 0 speed 16\n  p\n",
       "line 8: channel 0 given twice"},
      {kPreamble + pattern + "channel 0 speed 16\n  p q\n", "line 7: unknown pattern 'q'"},
      {kPreamble + pattern + "channel 0 speed 16\n  p*0\n", "line 7: repeat count"},
      {kPreamble + "pattern p\n  @i B-7\nchannel 0 speed 16\n  p+1\n",
       "line 7: transposing 'p' by 1 leaves the playable range"},
      {kPreamble + "pattern p\n  @i C#0\nchannel 0 speed 16\n  p-1\n",
       "line 7: transposing 'p' by -1"},
      {kPreamble + "pattern p\n  C-4\nchannel 0 speed 16\n  p\n",
       "line 6: the channel plays a note (pattern 'p') before it selects an instrument"},
      {kPreamble + pattern + "channel 0 speed 16\n  p p\nchannel 1 speed 8\n  p p\n",
       "line 8: channel 1 loops after 2 rows at speed 8, channel 0 after 2 rows at speed 16"},
      {kPreamble + pattern + "channel 0 speed 16\n  p |: p\n  |: p\n",
       "line 8: the channel's loop starts twice"},
      {kPreamble + pattern + "channel 0 speed 16\n  p p |:\n",
       "line 7: the loop starts after the channel's last entry"},
      // In step round the loop, but one channel's introduction is longer.
      {kPreamble + pattern + "channel 0 speed 16\n  p |: p\nchannel 1 speed 16\n  p p |: p\n",
       "line 8: channel 1 starts its loop after 2 rows at speed 16, channel 0 after 1 rows"},
      {kPreamble + pattern, "line 5: no channel plays"},
  };
  for (const Case& c : cases) {
    try {
      CompileSong(c.source);
      ADD_FAILURE() << "accepted:\n" << c.source;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << "got: " << error.what() << "\nwanted: " << c.message;
    }
  }
}

}  // namespace
}  // namespace content
