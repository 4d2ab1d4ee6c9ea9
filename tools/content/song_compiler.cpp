/*
 * Compiles song text into a module image in four stages. SplitLines cuts the source into numbered
 * lines of words. Parser builds a Song of instruments, patterns and per-channel order lists. Two
 * checks reject songs whose channels drift apart in time or whose hard-restart notes would be cut
 * short. BuildModule then lays out the header, tracks, pattern words and instrument bytes, and
 * backfills the offsets. Every error throws std::runtime_error through Fail, naming a source line.
 * Instruments and patterns are referred to by their index in declaration order, so each must be
 * defined before an effect or order list names it.
 */
#include "content/song_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>

#include "music/d00_layout.h"

namespace content {
namespace {

namespace d00 = music::d00;

constexpr size_t kSubsongBytes = d00::kSubsongSize;
constexpr size_t kInstrumentBytes = d00::kInstrumentSize;
constexpr size_t kNameBytes = d00::kNameSize;
constexpr int kChannels = d00::kChannels;
constexpr int kMaxEventRows = 32;  // a count byte holds 0..31 extra rows
// ParsePitch gives B-7 the value 12 * 7 + 11 = 95, the highest pitch a note or a transpose may
// reach.
constexpr int kMaxPitch = 95;      // B in block 7; pitch 0 would read as a rest
constexpr int kMaxRowSpeed = 128;  // above this the row clock cannot run faster than the tick

constexpr std::string_view kLoopMark = "|:";  // an order list's loop starts here

constexpr uint16_t kFxVibrato = d00::Effect(d00::kVibrato, 0);
constexpr uint16_t kFxLevel = d00::Effect(d00::kSetLevel, 0);
constexpr uint16_t kFxInstrument = d00::Effect(d00::kSetInstrument, 0);
constexpr uint16_t kFxSlideUp = d00::Effect(d00::kSlideUp, 0);
constexpr uint16_t kFxSlideDown = d00::Effect(d00::kSlideDown, 0);

[[noreturn]] void Fail(int line, const std::string& message) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + message);
}

// An indented line belongs to the body of the nearest preceding unindented pattern or channel
// statement.
struct Line {
  int number = 0;
  bool indented = false;
  std::vector<std::string> words;
};

// Splits the source into lines of words. A quoted string is one word (quotes kept); '#' at the
// start of a word begins a comment; a lone '|' is dropped.
std::vector<Line> SplitLines(std::string_view source) {
  std::vector<Line> lines;
  int number = 0;
  size_t start = 0;
  // Using `<=` and breaking when the last line reaches the end lets a final line without a newline
  // be read. A trailing newline yields one empty line, which is dropped because it has no words.
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(start, end - start);
    ++number;
    start = end + 1;
    // The '\r' is stripped before the words are split, so CRLF sources split exactly like LF ones.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    Line line;
    line.number = number;
    line.indented = !text.empty() && (text.front() == ' ' || text.front() == '\t');
    size_t i = 0;
    while (i < text.size()) {
      if (std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      // '#' begins a comment only at the start of a word. In "a#b" it stays part of the word.
      if (text[i] == '#') break;
      size_t word_end = i;
      // A quoted word runs to the next '"', spaces included, and keeps both quotes. There is no
      // escape, so a quote cannot appear inside the text.
      if (text[i] == '"') {
        word_end = text.find('"', i + 1);
        if (word_end == std::string_view::npos) Fail(number, "unterminated string");
        ++word_end;
      } else {
        while (word_end < text.size() && !std::isspace(static_cast<unsigned char>(text[word_end])))
          ++word_end;
      }
      std::string word(text.substr(i, word_end - i));
      // A lone '|' is dropped, so bars can group rows or orders freely. "|:" is a different word
      // and is kept.
      if (word != "|") line.words.push_back(std::move(word));
      i = word_end;
    }
    // Lines with no words (blank or comment-only) are dropped, but numbering continues, so errors
    // still name the real source line.
    if (!line.words.empty()) lines.push_back(std::move(line));
    if (end == source.size()) break;
  }
  return lines;
}

std::optional<int> ParseInt(std::string_view text, int base = 10) {
  // Signs are refused because from_chars would accept a leading '-'. Callers that allow signs
  // (slide, transpose) strip the sign and parse the rest.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be consumed, so "12a" fails. A value too large for int sets ec and fails
  // as well.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

int ParseNumber(const Line& line, std::string_view text, int low, int high, const char* what) {
  std::optional<int> value = ParseInt(text);
  if (!value || *value < low || *value > high) {
    Fail(line.number, std::string(what) + " must be a number " + std::to_string(low) + ".." +
                          std::to_string(high) + ", not '" + std::string(text) + "'");
  }
  return *value;
}

bool IsName(std::string_view text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// "C-4" or "C#4" to pitch 12 * octave + semitone, or nothing when the word is not a note name.
std::optional<int> ParsePitch(std::string_view text) {
  // The table is indexed by letter minus 'A', with C at 0. C-4 gives 48 (0x30), C#4 gives 49 and
  // A-5 gives 12 * 5 + 9 = 69.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.size() != 3 || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  if (text[2] < '0' || text[2] > '7') return std::nullopt;
  int semitone = kSemitone[text[0] - 'A'];
  if (text[1] == '#') {
    // E and B have no sharp here, so "E#4" and "B#4" fail. The test in ParseNote ('!' and '~'
    // stripped) then names the word.
    if (text[0] == 'B' || text[0] == 'E') return std::nullopt;
    ++semitone;
  } else if (text[1] != '-') {
    return std::nullopt;
  }
  // The octave digit is 0..7. C-0 yields 0, which ParseNote rejects because pitch 0 reads as a
  // rest.
  return 12 * (text[2] - '0') + semitone;
}

struct Instrument {
  std::string name;
  std::array<uint8_t, kInstrumentBytes> bytes{};
};

enum class EventKind { kNote, kTie, kRest, kHold };

// `rows` is how many rows the event lasts, and `effects` are the effect words written before it.
// `line` is set only for notes and ties, the only events CheckHardRestarts reports.
struct Event {
  EventKind kind = EventKind::kRest;
  uint8_t note = 0;
  int rows = 0;
  std::vector<uint16_t> effects;
  int line = 0;
};

struct Pattern {
  std::string name;
  int line = 0;
  std::vector<Event> events;
  int rows = 0;
  // The range starts inverted (lowest 95, highest 0). A pattern with no transposable note keeps
  // lowest > highest, and ParseOrder skips its range check.
  int lowest_pitch = kMaxPitch;  // of the notes that follow the transpose
  int highest_pitch = 0;
  // Set by ParseNote when a note comes before any '@' word in this pattern. CheckInstrumentFirst
  // reads this flag.
  bool plays_before_instrument = false;  // a note sounds before the pattern selects an instrument
  bool selects_instrument = false;
};

struct OrderEntry {
  size_t pattern = 0;
  int transpose = 0;
};

struct Channel {
  int line = 0;
  int speed = 0;
  int attenuation = 0;
  std::vector<OrderEntry> orders;
  // Defaults to 0, so a list without "|:" loops as a whole.
  size_t loop_start = 0;  // the entry the list jumps back to after its last
};

struct Song {
  // Errors that belong to no single line, such as missing statements or an oversized module, name
  // the last line of the source.
  int last_line = 1;
  std::optional<std::string> name;
  std::optional<std::string> author;
  std::optional<int> tick_rate;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::array<std::optional<Channel>, kChannels> channels;
};

// Owns the split lines and fills song_. Parse walks the unindented statements, and each
// statement's following indented lines form its body. Patterns are parsed in source order, so an
// order list can only name patterns defined above it.
class Parser {
 public:
  explicit Parser(std::vector<Line> lines) : lines_(std::move(lines)) {}

  Song Parse() {
    size_t i = 0;
    while (i < lines_.size()) {
      const Line& line = lines_[i];
      if (line.indented) Fail(line.number, "indented line outside a pattern or channel");
      size_t body_end = i + 1;
      while (body_end < lines_.size() && lines_[body_end].indented) ++body_end;
      const std::string& keyword = line.words[0];
      if (keyword == "song") {
        SetOnce(song_.name, ParseText(line), line, "song");
      } else if (keyword == "author") {
        SetOnce(song_.author, ParseText(line), line, "author");
      } else if (keyword == "tickrate") {
        ExpectWords(line, 2);
        SetOnce(song_.tick_rate, ParseNumber(line, line.words[1], 19, 255, "tickrate"), line,
                "tickrate");
      } else if (keyword == "instrument") {
        ParseInstrument(line);
      } else if (keyword == "pattern") {
        ParsePattern(line, i + 1, body_end);
      } else if (keyword == "channel") {
        ParseChannel(line, i + 1, body_end);
      } else {
        Fail(line.number, "unknown statement '" + keyword + "'");
      }
      // Only pattern and channel statements take a body. Any other statement followed by indented
      // lines fails on the first of them.
      if (body_end > i + 1 && keyword != "pattern" && keyword != "channel")
        Fail(lines_[i + 1].number, "indented line outside a pattern or channel");
      i = body_end;
    }
    int last_line = lines_.empty() ? 1 : lines_.back().number;
    song_.last_line = last_line;
    if (!song_.name) Fail(last_line, "missing 'song \"name\"'");
    if (!song_.author) Fail(last_line, "missing 'author \"name\"'");
    if (song_.instruments.empty()) Fail(last_line, "no instrument defined");
    if (std::none_of(song_.channels.begin(), song_.channels.end(),
                     [](const auto& c) { return c.has_value(); }))
      Fail(last_line, "no channel plays");
    // All required parts are checked only after the whole source is read, so these errors name the
    // last line.
    return std::move(song_);
  }

 private:
  template <typename T>
  static void SetOnce(std::optional<T>& field, T value, const Line& line, const char* what) {
    if (field) Fail(line.number, std::string(what) + " given twice");
    field = std::move(value);
  }

  static void ExpectWords(const Line& line, size_t count) {
    if (line.words.size() != count) {
      // The count includes the keyword, so "takes 1 value" means a count of 2 words.
      Fail(line.number, "'" + line.words[0] + "' takes " + std::to_string(count - 1) +
                            (count == 2 ? " value" : " values"));
    }
  }

  static std::string ParseText(const Line& line) {
    ExpectWords(line, 2);
    const std::string& word = line.words[1];
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
      Fail(line.number, "'" + line.words[0] + "' takes a quoted text");
    std::string text = word.substr(1, word.size() - 2);
    // BuildModule writes names into fixed kNameBytes fields, padding them with spaces. Longer text
    // is refused here rather than cut.
    if (text.size() > kNameBytes)
      Fail(line.number, "text longer than " + std::to_string(kNameBytes) + " characters");
    for (char c : text) {
      if (c < 0x20 || c > 0x7E) Fail(line.number, "text must be printable ASCII");
    }
    return text;
  }

  // Instruments and patterns have names of their own: '@bass' and 'bass' never meet.
  static void CheckNewName(const Line& line, const std::string& name, bool taken,
                           const char* what) {
    if (!IsName(name)) Fail(line.number, "'" + name + "' is not a valid " + what + " name");
    if (taken) Fail(line.number, std::string(what) + " '" + name + "' is defined twice");
  }

  std::optional<size_t> FindInstrument(std::string_view name) const {
    for (size_t i = 0; i < song_.instruments.size(); ++i)
      if (song_.instruments[i].name == name) return i;
    return std::nullopt;
  }

  std::optional<size_t> FindPattern(std::string_view name) const {
    for (size_t i = 0; i < song_.patterns.size(); ++i)
      if (song_.patterns[i].name == name) return i;
    return std::nullopt;
  }

  void ParseInstrument(const Line& line) {
    constexpr size_t kGivenBytes = 14;
    if (line.words.size() != 2 + kGivenBytes)
      Fail(line.number, "instrument takes a name and 14 hex bytes");
    Instrument instrument;
    instrument.name = line.words[1];
    CheckNewName(line, instrument.name, FindInstrument(instrument.name).has_value(), "instrument");
    for (size_t b = 0; b < kGivenBytes; ++b) {
      const std::string& word = line.words[2 + b];
      // Each byte must be exactly two hex digits. ParseInt refuses signs and stray characters, so
      // "G1" fails.
      std::optional<int> value = word.size() == 2 ? ParseInt(word, 16) : std::nullopt;
      if (!value) Fail(line.number, "'" + word + "' is not a two-digit hex byte");
      instrument.bytes[b] = static_cast<uint8_t>(*value);
    }
    // Bytes 4 and 9 may hold only 0..3. Any higher bit set is refused.
    if ((instrument.bytes[4] & 0xFC) != 0 || (instrument.bytes[9] & 0xFC) != 0)
      Fail(line.number, "waveforms must be 00..03");
    // The instrument-select effect carries the index in its low 12 bits (CheckHardRestarts masks
    // with 0x0FFF). This caps the count at 0x1000, indices 0..0xFFF.
    if (song_.instruments.size() > 0x0FFF) Fail(line.number, "too many instruments");
    song_.instruments.push_back(std::move(instrument));
  }

  void ParsePattern(const Line& line, size_t body_begin, size_t body_end) {
    ExpectWords(line, 2);
    Pattern pattern;
    pattern.name = line.words[1];
    pattern.line = line.number;
    CheckNewName(line, pattern.name, FindPattern(pattern.name).has_value(), "pattern");

    // Effect words pile up here until a row word consumes them. They then become that event's
    // effects, written before it.
    std::vector<uint16_t> effects;
    int effects_line = line.number;
    for (size_t l = body_begin; l < body_end; ++l) {
      const Line& body = lines_[l];
      for (const std::string& word : body.words) {
        if (std::optional<uint16_t> effect = ParseEffect(body, word, pattern)) {
          // Records where the pending effects began, so the "effects without a row" error names
          // that line.
          if (effects.empty()) effects_line = body.number;
          effects.push_back(*effect);
          continue;
        }
        if (word == "...") {
          // A "..." with no pending effects lengthens the previous event: "C-4 ... ... ..."
          // becomes one 4-row note. With pending effects, or at a pattern's start, it becomes a
          // hold event of its own, so the effects land on that row.
          if (effects.empty() && !pattern.events.empty()) {
            ++pattern.events.back().rows;
          } else {
            pattern.events.push_back({EventKind::kHold, d00::kHoldNote, 1, std::move(effects)});
          }
        } else if (word == "---") {
          pattern.events.push_back({EventKind::kRest, d00::kRestNote, 1, std::move(effects)});
        } else {
          pattern.events.push_back(ParseNote(body, word, pattern, std::move(effects)));
        }
        // The effects were moved into the event, so clearing puts the vector in a known empty
        // state.
        effects.clear();
        ++pattern.rows;
      }
    }
    if (!effects.empty()) Fail(effects_line, "effects without a row to play them on");
    if (pattern.rows == 0) Fail(line.number, "pattern '" + pattern.name + "' has no rows");
    song_.patterns.push_back(std::move(pattern));
  }

  std::optional<uint16_t> ParseEffect(const Line& line, const std::string& word,
                                      Pattern& pattern) const {
    // Words are never empty, so front() is valid. An unknown name after '@' fails at once.
    if (word.front() == '@') {
      std::optional<size_t> instrument = FindInstrument(std::string_view(word).substr(1));
      if (!instrument) Fail(line.number, "unknown instrument '" + word.substr(1) + "'");
      pattern.selects_instrument = true;
      return static_cast<uint16_t>(kFxInstrument | *instrument);
    }
    // 'L' must be followed by a digit to read as a level. A lone "L" falls through and fails as a
    // note.
    if (word.size() >= 2 && word[0] == 'L' && std::isdigit(static_cast<unsigned char>(word[1]))) {
      int level = ParseNumber(line, std::string_view(word).substr(1), 0, 63, "level");
      return static_cast<uint16_t>(kFxLevel | level);
    }
    if (word.rfind("vib:", 0) == 0) {
      std::string_view args = std::string_view(word).substr(4);
      size_t comma = args.find(',');
      if (comma == std::string_view::npos) Fail(line.number, "vibrato is written vib:DEPTH,STEP");
      int depth = ParseNumber(line, args.substr(0, comma), 0, 15, "vibrato depth");
      int step = ParseNumber(line, args.substr(comma + 1), 0, 255, "vibrato step");
      // Depth goes in bits 8..11 and step in the low byte. vib:5,3 is the vibrato effect with
      // 0x0503.
      return static_cast<uint16_t>(kFxVibrato | depth << 8 | step);
    }
    if (word.rfind("slide:", 0) == 0) {
      std::string_view arg = std::string_view(word).substr(6);
      if (arg.empty() || (arg[0] != '+' && arg[0] != '-'))
        Fail(line.number, "slide is written slide:+N or slide:-N");
      // The step must be 1..0xFFF, so it fits the 12 low bits. The sign picks the slide-up or
      // slide-down effect.
      int step = ParseNumber(line, arg.substr(1), 1, 0x0FFF, "slide step");
      return static_cast<uint16_t>((arg[0] == '+' ? kFxSlideUp : kFxSlideDown) | step);
    }
    return std::nullopt;
  }

  static Event ParseNote(const Line& line, const std::string& word, Pattern& pattern,
                         std::vector<uint16_t> effects) {
    std::string_view text = word;
    Event event;
    event.kind = EventKind::kNote;
    event.rows = 1;
    event.line = line.number;
    event.effects = std::move(effects);
    // The prefixes must come in the order '~' then '!'. "!~C-4" fails as an unknown word.
    if (!text.empty() && text.front() == '~') {
      event.kind = EventKind::kTie;
      text.remove_prefix(1);
    }
    bool fixed = !text.empty() && text.front() == '!';
    if (fixed) text.remove_prefix(1);
    std::optional<int> pitch = ParsePitch(text);
    if (!pitch) Fail(line.number, "'" + word + "' is neither a note, a rest, a hold nor an effect");
    if (*pitch < 1) Fail(line.number, "C-0 cannot be played (it reads as a rest)");
    // This only knows about this pattern. Whether an earlier pattern in a channel set an
    // instrument is checked later by CheckInstrumentFirst.
    if (!pattern.selects_instrument) pattern.plays_before_instrument = true;
    // A fixed note stores kFixedNote + pitch and is left out of the pitch range, so transposes do
    // not count against it.
    if (fixed) {
      event.note = static_cast<uint8_t>(d00::kFixedNote + *pitch);
    } else {
      event.note = static_cast<uint8_t>(*pitch);
      pattern.lowest_pitch = std::min(pattern.lowest_pitch, *pitch);
      pattern.highest_pitch = std::max(pattern.highest_pitch, *pitch);
    }
    return event;
  }

  void ParseChannel(const Line& line, size_t body_begin, size_t body_end) {
    // Either "channel N speed S" (4 words) or the same with "att A" (6 words).
    if (line.words.size() != 4 && line.words.size() != 6)
      Fail(line.number, "channel is written 'channel N speed S [att A]'");
    int index = ParseNumber(line, line.words[1], 0, kChannels - 1, "channel");
    if (line.words[2] != "speed") Fail(line.number, "expected 'speed' after the channel number");
    Channel channel;
    channel.line = line.number;
    channel.speed = ParseNumber(line, line.words[3], 1, kMaxRowSpeed, "speed");
    if (line.words.size() == 6) {
      if (line.words[4] != "att") Fail(line.number, "expected 'att' after the speed");
      channel.attenuation = ParseNumber(line, line.words[5], 0, 63, "attenuation");
    }
    auto& slot = song_.channels[static_cast<size_t>(index)];
    if (slot) Fail(line.number, "channel " + std::to_string(index) + " given twice");

    std::optional<int> loop_line;
    for (size_t l = body_begin; l < body_end; ++l) {
      for (const std::string& word : lines_[l].words) {
        if (word == kLoopMark) {
          if (loop_line) Fail(lines_[l].number, "the channel's loop starts twice");
          loop_line = lines_[l].number;
          // The loop starts at the number of entries read so far, repeats already expanded. In
          // "p*2 |: q" the loop starts at entry 2.
          channel.loop_start = channel.orders.size();
          continue;
        }
        ParseOrder(lines_[l], word, channel);
      }
    }
    if (channel.orders.empty()) Fail(line.number, "channel has an empty order list");
    // A "|:" after the last entry would leave an empty loop.
    if (loop_line && channel.loop_start == channel.orders.size())
      Fail(*loop_line, "the loop starts after the channel's last entry");
    CheckInstrumentFirst(channel);
    slot = std::move(channel);
  }

  // An order entry: NAME, NAME+T or NAME-T, then optionally *COUNT.
  void ParseOrder(const Line& line, const std::string& word, Channel& channel) const {
    std::string_view text = word;
    int count = 1;
    // The repeat is split off first, so "p+2*3" is pattern p, transposed +2, three times.
    if (size_t star = text.find('*'); star != std::string_view::npos) {
      count = ParseNumber(line, text.substr(star + 1), 1, 256, "repeat count");
      text = text.substr(0, star);
    }
    int transpose = 0;
    // Valid names hold no '+' or '-' (IsName), so the first sign splits name from transpose.
    if (size_t sign = text.find_first_of("+-"); sign != std::string_view::npos) {
      transpose = ParseNumber(line, text.substr(sign + 1), 0, kMaxPitch, "transpose");
      if (text[sign] == '-') transpose = -transpose;
      text = text.substr(0, sign);
    }
    std::optional<size_t> pattern = FindPattern(text);
    if (!pattern) Fail(line.number, "unknown pattern '" + std::string(text) + "'");
    const Pattern& p = song_.patterns[*pattern];
    // Checked only for patterns with transposable notes. A pattern whose highest note is B-7 (95),
    // transposed +1, reaches 96 > 95 and fails.
    if (p.lowest_pitch <= p.highest_pitch &&
        (p.lowest_pitch + transpose < 1 || p.highest_pitch + transpose > kMaxPitch)) {
      Fail(line.number, "transposing '" + p.name + "' by " + std::to_string(transpose) +
                            " leaves the playable range C#0..B-7");
    }
    // Repeats are stored as separate entries, so loop_start, row counts and the track all see each
    // copy.
    for (int i = 0; i < count; ++i) channel.orders.push_back({*pattern, transpose});
  }

  // Walks from the channel's first entry until a pattern that selects an instrument. It fails if
  // that pattern, or any earlier one, plays a note before a select. Patterns after the first
  // select are not checked.
  void CheckInstrumentFirst(const Channel& channel) const {
    for (const OrderEntry& entry : channel.orders) {
      const Pattern& pattern = song_.patterns[entry.pattern];
      if (pattern.plays_before_instrument) {
        Fail(channel.line, "the channel plays a note (pattern '" + pattern.name +
                               "') before it selects an instrument");
      }
      if (pattern.selects_instrument) return;
    }
  }

  std::vector<Line> lines_;
  Song song_;
};

// Rows before a channel's loop starts, and rows of the loop.
struct ChannelRows {
  int64_t lead_in = 0;
  int64_t loop = 0;
};

// Entries before loop_start add to lead_in, and the rest add to loop. The sums are 64-bit, so
// large repeat counts cannot overflow.
ChannelRows CountRows(const Song& song, const Channel& channel) {
  ChannelRows rows;
  for (size_t i = 0; i < channel.orders.size(); ++i) {
    (i < channel.loop_start ? rows.lead_in : rows.loop) +=
        song.patterns[channel.orders[i].pattern].rows;
  }
  return rows;
}

// Every channel starts its loop on the same tick and loops after the same number of ticks.
void CheckChannelsInStep(const Song& song) {
  const Channel* first = nullptr;
  int first_index = 0;
  ChannelRows first_rows;
  for (int c = 0; c < kChannels; ++c) {
    const auto& channel = song.channels[static_cast<size_t>(c)];
    if (!channel) continue;
    const ChannelRows rows = CountRows(song, *channel);
    if (!first) {
      first = &*channel;
      first_index = c;
      first_rows = rows;
      continue;
    }
    // R rows last R * 128 / speed ticks.
    const auto check = [&](int64_t ours, int64_t theirs, const char* what) {
      if (ours * first->speed == theirs * channel->speed) return;
      Fail(channel->line,
           "channel " + std::to_string(c) + " " + what + " after " + std::to_string(ours) +
               " rows at speed " + std::to_string(channel->speed) + ", channel " +
               std::to_string(first_index) + " after " + std::to_string(theirs) +
               " rows at speed " + std::to_string(first->speed) + ": they drift apart");
    };
    check(rows.lead_in, first_rows.lead_in, "starts its loop");
    check(rows.loop, first_rows.loop, "loops");
  }
}

// The player writes an instrument's hard-restart byte at the end of every row of a note whose
// next pattern word has a non-zero note byte (a note, a hold, most effects, the pattern's end
// mark), not only before the next note: a longer note of such an instrument is cut after its
// first row. Notes of one row are what the hard restart is for.
void CheckHardRestarts(const Song& song) {
  for (const auto& channel : song.channels) {
    if (!channel) continue;
    // Through the list, then round its loop: on the way in, the instrument is the one the list
    // ended with.
    std::optional<size_t> instrument;
    // Two passes: from entry 0, then again from loop_start. The second pass keeps the instrument
    // in force at the end of the first, as after the jump back. So "r |: p q" checks q with the
    // instrument p set, not the one r set.
    for (size_t from : {size_t{0}, channel->loop_start}) {
      for (size_t o = from; o < channel->orders.size(); ++o) {
        const Pattern& pattern = song.patterns[channel->orders[o].pattern];
        for (size_t i = 0; i < pattern.events.size(); ++i) {
          const Event& event = pattern.events[i];
          for (uint16_t effect : event.effects) {
            // A select effect has the instrument-select code in its top nibble and the instrument
            // index in its low 12 bits.
            if ((effect & 0xF000) == kFxInstrument) instrument = effect & 0x0FFF;
          }
          if (event.kind != EventKind::kNote && event.kind != EventKind::kTie) continue;
          // One-row notes are what a restart is for. Notes before any select are left to
          // CheckInstrumentFirst.
          if (event.rows < 2 || !instrument) continue;
          const Instrument& sound = song.instruments[*instrument];
          if (sound.bytes[d00::kRestartTime] == 0) continue;
          uint8_t next = 0x7F;  // the end mark FFFFh
          if (i + 1 < pattern.events.size()) {
            const Event& after = pattern.events[i + 1];
            // The next word is the first effect of the following event if it has effects;
            // otherwise it is that event's note word. Only the low byte matters.
            next = after.effects.empty() ? after.note : static_cast<uint8_t>(after.effects[0]);
          }
          // A next word with low seven bits zero (such as selecting instrument 0) lets the note
          // stand. Any other next word means the note is cut after its first row.
          if ((next & 0x7F) == 0) continue;
          Fail(event.line, "a note of " + std::to_string(event.rows) + " rows of '" + sound.name +
                               "' is cut after its first row by the instrument's hard " +
                               "restart; give it one row or follow it by a rest");
        }
      }
    }
  }
}

// Writes each event's effects, then one word per chunk of up to 32 rows, as count << 8 | note,
// where count is the extra rows. A 33-row C-4 becomes 0x1F30, then a one-row hold with count 0.
// All patterns end with kEndOfPattern.
std::vector<uint16_t> EncodePattern(const Pattern& pattern) {
  std::vector<uint16_t> words;
  for (const Event& event : pattern.events) {
    words.insert(words.end(), event.effects.begin(), event.effects.end());
    bool first = true;
    for (int left = event.rows; left > 0; left -= kMaxEventRows) {
      int extra_rows = std::min(left, kMaxEventRows) - 1;
      EventKind kind = event.kind;
      // Chunks after the first continue the sound. A note or tie goes on as a hold rather than
      // restarting, and a rest stays a rest.
      if (!first) kind = kind == EventKind::kRest ? EventKind::kRest : EventKind::kHold;
      int count = extra_rows;
      uint8_t note = event.note;
      switch (kind) {
        case EventKind::kNote:
          break;
        case EventKind::kTie:
          // A tie is a note word whose count is raised by kTieCount. The extra rows stay in the
          // low part of the count.
          count += d00::kTieCount;
          break;
        case EventKind::kRest:
          note = d00::kRestNote;
          break;
        case EventKind::kHold:
          note = d00::kHoldNote;
          break;
      }
      words.push_back(static_cast<uint16_t>(count << 8 | note));
      first = false;
    }
  }
  words.push_back(d00::kEndOfPattern);
  return words;
}

std::vector<uint16_t> EncodeTrack(const Channel& channel) {
  std::vector<uint16_t> words;
  words.push_back(static_cast<uint16_t>(channel.speed));
  // The jump target counts order words from the word after the speed, hence words.size() - 1 when
  // the loop entry is reached.
  uint16_t jump_target = 0;  // order entries count from the word after the speed
  for (size_t i = 0; i < channel.orders.size(); ++i) {
    const OrderEntry& entry = channel.orders[i];
    if (i == channel.loop_start) jump_target = static_cast<uint16_t>(words.size() - 1);
    // The transpose in force on the way in: 0 at the start, the entry before's, and where the
    // loop starts, also the last entry's after each jump back. An entry that could meet another
    // than its own states it.
    const int before = i == 0 ? 0 : channel.orders[i - 1].transpose;
    // At the loop entry, the last entry's transpose also arrives after each jump. For "p p+5 p+5
    // p-3", entry 0 writes +0 because -3 would otherwise carry over. Entry 1 writes +5, entry 2
    // writes nothing, and entry 3 writes -3.
    const bool jumped_to_differs =
        i == channel.loop_start && channel.orders.back().transpose != entry.transpose;
    if (entry.transpose != before || jumped_to_differs) {
      words.push_back(static_cast<uint16_t>(
          entry.transpose >= 0 ? d00::kTranspose | entry.transpose
                               : d00::kTranspose | d00::kTransposeDown | -entry.transpose));
    }
    words.push_back(static_cast<uint16_t>(entry.pattern));
  }
  // Every track ends with a jump back to the loop entry, so the order list repeats forever.
  words.push_back(d00::kJump);
  words.push_back(jump_target);
  return words;
}

// Builds the image as bytes, with words stored little-endian. PutWord overwrites words reserved
// earlier, and Take empties the writer.
class ModuleWriter {
 public:
  size_t Size() const { return bytes_.size(); }
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Word(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void Words(const std::vector<uint16_t>& values) {
    for (uint16_t value : values) Word(value);
  }
  void Text(const std::string& text) {
    // Names are padded with spaces to kNameBytes. ParseText has already refused longer text.
    for (size_t i = 0; i < kNameBytes; ++i)
      Byte(static_cast<uint8_t>(i < text.size() ? text[i] : ' '));
  }
  void PutWord(size_t at, uint16_t value) {
    bytes_[at] = static_cast<uint8_t>(value & 0xFF);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Offsets are 16-bit, so any position past 0xFFFF fails, naming the line whose data sits there.
uint16_t Offset(size_t at, int line) {
  if (at > 0xFFFF) Fail(line, "the module outgrows the 64 KB that 16-bit offsets reach");
  return static_cast<uint16_t>(at);
}

std::vector<uint8_t> BuildModule(const Song& song) {
  const int last_line = song.last_line;
  ModuleWriter out;
  for (uint8_t b : d00::kSignature) out.Byte(b);
  out.Byte(0);  // type
  out.Byte(d00::kVersion);
  // The tick rate defaults to 70 when the song gives none.
  out.Byte(static_cast<uint8_t>(song.tick_rate.value_or(70)));
  out.Byte(1);  // subsongs
  out.Byte(0);  // sound card
  out.Text(*song.name);
  out.Text(*song.author);
  while (out.Size() < d00::kSubsongTableAt) out.Byte(0);
  while (out.Size() < d00::kHeaderSize) out.Word(0);  // offsets, filled in below
  // Everything up to here is the header, whose table offsets are zero until the backfill at the
  // end.
  const size_t subsong_at = out.Size();

  std::vector<std::vector<uint16_t>> tracks;
  // Tracks are encoded before the subsong block is written, because the block lists their offsets.
  // The first track starts right after the block, and each track advances by 2 bytes per word.
  size_t at = subsong_at + kSubsongBytes;
  // A channel with no order list keeps offset 0 and attenuation 0.
  std::array<uint16_t, kChannels> track_offsets{};
  for (size_t c = 0; c < kChannels; ++c) {
    if (!song.channels[c]) continue;
    tracks.push_back(EncodeTrack(*song.channels[c]));
    track_offsets[c] = Offset(at, song.channels[c]->line);
    at += 2 * tracks.back().size();
  }
  for (uint16_t offset : track_offsets) out.Word(offset);
  for (const auto& channel : song.channels)
    out.Byte(static_cast<uint8_t>(channel ? channel->attenuation : 0));
  for (int i = 0; i < 5; ++i) out.Byte(0);
  for (const auto& track : tracks) out.Words(track);

  const size_t sequence_at = out.Size();
  std::vector<std::vector<uint16_t>> patterns;
  // The sequence table holds one offset word per pattern, in declaration order. The pattern words
  // follow it, so the first pattern starts 2 * count bytes in.
  at = sequence_at + 2 * song.patterns.size();
  for (const Pattern& pattern : song.patterns) {
    patterns.push_back(EncodePattern(pattern));
    out.Word(Offset(at, pattern.line));
    at += 2 * patterns.back().size();
  }
  for (const auto& words : patterns) out.Words(words);

  const size_t instrument_at = out.Size();
  for (const Instrument& instrument : song.instruments) {
    for (uint8_t b : instrument.bytes) out.Byte(b);
  }
  // The song has no SpFX chains: the effect table is empty and shares its place with the info
  // text, which is empty too (just its FF FF end mark).
  const size_t info_at = out.Size();
  out.Word(d00::kInfoTextEnd);
  // The info word may end exactly at 0x10000. Beyond that the image no longer fits 16-bit offsets.
  if (out.Size() > 0x10000) Fail(last_line, "the module outgrows the 64 KB that offsets reach");

  out.PutWord(d00::kSubsongTableAt, Offset(subsong_at, last_line));
  out.PutWord(d00::kSequenceTableAt, Offset(sequence_at, last_line));
  out.PutWord(d00::kInstrumentTableAt, Offset(instrument_at, last_line));
  out.PutWord(d00::kInfoTextAt, Offset(info_at, last_line));
  // There is no SpFX data, so the SpFX offset points at the same place as the empty info text.
  out.PutWord(d00::kSpfxTableAt, Offset(info_at, last_line));
  out.PutWord(d00::kEndMarkAt, 0xFFFF);
  return out.Take();
}

}  // namespace

// Both checks run on the complete Song, because they need every channel and pattern. The module is
// built only once the song has passed them.
std::vector<uint8_t> CompileSong(std::string_view source) {
  Song song = Parser(SplitLines(source)).Parse();
  CheckChannelsInStep(song);
  CheckHardRestarts(song);
  return BuildModule(song);
}

}  // namespace content
