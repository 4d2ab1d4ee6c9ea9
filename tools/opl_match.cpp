// opl_match: judges DOSBox's OPL capture (Ctrl+Alt+F7, a .dro) against the native program's
// --opl-log of the same show: every captured register write must equal, in order and value,
// what DOSBox's capture would have made of the native writes, aligned on the first one.
//   opl_match CAPTURE.dro NATIVE.dro   -> prints the count compared (exit 0), or the first
//                                         difference (1)
// The native log covers more than the capture (the capture is stopped during the show): the
// capture must be a prefix of the expected sequence. Times are not compared, DOSBox not being
// locked to our clock.
//
// What DOSBox 0.74's capture makes of the writes a program does (its adlib.cpp), applied here to
// the native log:
//  - the timer registers 02h-04h go to its timer model, neither captured nor remembered;
//  - it keeps the last value of every register and drops a write whose value equals that
//    register's last one (a write that changes nothing on the chip);
//  - armed by the hotkey, it starts at the first key-on (a B0h-B8h write with bit 5, or BDh with
//    a percussion key in rhythm mode) and writes first its remembered registers, the non-zero
//    ones in register order (key-on registers left out), then that write.
// Debian's DOSBox 0.74 never clears that memory: for registers the program has not written yet,
// and for the second register bank (which an OPL2 program cannot reach), the opening dump holds
// whatever was there. Those entries are not judged; they are what DOSBox remembers, so they seed
// its cache for the same-value rule. Every register the program did write must be in the dump
// with the program's value (absent when that value is 0). Nothing else is forgiven.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "host/common/output_file.h"

namespace {

struct Write {
  int reg = 0;
  int value = 0;
  friend bool operator==(const Write&, const Write&) = default;
};

// The register writes of a DOSBox Raw OPL v2.0 file, delays left out; the second bank as 1xxh.
// Empty with `error` set when the file is not one.
std::vector<Write> ReadDro(const std::string& path, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = why;
    return std::vector<Write>{};
  };
  std::vector<uint8_t> b;
  if (!host::ReadFile(path, b)) return fail("cannot read '" + path + "'");
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
    return v;
  };
  if (b.size() < 26 || std::string(b.begin(), b.begin() + 8) != "DBRAWOPL" || u32(8) != 2 ||
      b[21] != 0 || b[22] != 0) {
    return fail("'" + path + "' is not a DOSBox Raw OPL v2.0 file");
  }
  const size_t pairs = u32(12), map_size = b[25], start = 26 + map_size;
  if (b.size() < start + 2 * pairs) {
    return fail("'" + path + "' is shorter than its header says");
  }
  std::vector<Write> writes;
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t code = b[start + 2 * i], value = b[start + 2 * i + 1];
    if (code == b[23] || code == b[24]) continue;  // a delay
    const size_t index = code & 0x7F;              // the top bit: the second register bank
    if (index >= map_size) {
      return fail("'" + path + "': pair " + std::to_string(i) + " has code " +
                  std::to_string(code) + " outside its map");
    }
    writes.push_back({(code & 0x80 ? 0x100 : 0) | b[26 + index], value});
  }
  return writes;
}

// The registers DOSBox's capture maps (its conversion table): OPL3 extras 04h and 05h included.
bool Captured(int reg) {
  if (reg == 0x01 || reg == 0x04 || reg == 0x05 || reg == 0x08 || reg == 0xBD) return true;
  const int slot = reg & 0x1F;
  if ((reg >= 0x20 && reg < 0xA0) || reg >= 0xE0) return slot < 0x16 && (slot & 7) < 6;
  return (reg & 0x0F) < 9 && (reg >> 4 == 0xA || reg >> 4 == 0xB || reg >> 4 == 0xC);
}

bool KeyOn(const Write& w) {
  return (w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20)) ||
         (w.reg == 0xBD && (w.value & 0x3F) > 0x20);
}

bool Timer(int reg) { return reg >= 0x02 && reg <= 0x04; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: opl_match CAPTURE.dro NATIVE.dro\n");
    return 2;
  }
  std::string error;
  const std::vector<Write> captured = ReadDro(argv[1], error);
  const std::vector<Write> native = ReadDro(argv[2], error);
  if (!error.empty()) {
    std::fprintf(stderr, "opl_match: %s\n", error.c_str());
    return 2;
  }
  auto differ = [](const char* what) {
    std::printf("%s\n", what);
    return 1;
  };

  // The program's registers when it keys the first note, the write the capture starts with.
  std::array<int, 256> value{};
  std::array<bool, 256> written{};
  size_t first = 0;
  while (first < native.size() && (Timer(native[first].reg) || !KeyOn(native[first]))) {
    if (!Timer(native[first].reg)) {
      value[static_cast<size_t>(native[first].reg)] = native[first].value;
      written[static_cast<size_t>(native[first].reg)] = true;
    }
    ++first;
  }
  if (first == native.size()) return differ("the native log keys no note");
  const Write& key_on = native[first];
  // The dump ends where that write stands: a key-on register is never in it, and BDh comes
  // after the dump's registers run out of order.
  size_t start = 0;
  for (int last = -1; start < captured.size(); ++start) {
    const Write& w = captured[start];
    const int order = (w.reg & 0xFF) * 2 + (w.reg >> 8);
    if (w.reg >= 0xB0 && w.reg <= 0xB8) break;
    if (key_on.reg == 0xBD && order <= last) break;
    last = order;
  }
  if (start == captured.size() || !(captured[start] == key_on)) {
    std::printf("the capture does not start with the program's first key-on %02Xh = %02Xh\n",
                key_on.reg, key_on.value);
    return 1;
  }

  // DOSBox's memory of the registers, from its dump.
  std::array<int, 256> cache{};
  std::array<bool, 256> dumped{};
  for (size_t i = 0; i < start; ++i) {
    const Write& w = captured[i];
    if (w.reg > 0xFF) continue;  // the second bank
    const auto reg = static_cast<size_t>(w.reg);
    dumped[reg] = true;
    cache[reg] = w.value;
    if (written[reg] && value[reg] != w.value) {
      std::printf("dump: DOSBox %02Xh = %02Xh, the program wrote %02Xh\n", w.reg, w.value,
                  value[reg]);
      return 1;
    }
  }
  for (int reg = 0; reg < 256; ++reg) {
    const auto r = static_cast<size_t>(reg);
    if (!written[r]) continue;
    if (value[r] != 0 && !dumped[r] && Captured(reg) && (reg < 0xB0 || reg > 0xB8)) {
      std::printf("dump: %02Xh = %02Xh, written by the program, is missing\n", reg, value[r]);
      return 1;
    }
    cache[r] = value[r];
  }

  // From the key-on: each write the capture keeps, in order.
  cache[static_cast<size_t>(key_on.reg)] = key_on.value;
  size_t at = start + 1, native_kept = 1;
  for (size_t i = first + 1; i < native.size() && at < captured.size(); ++i) {
    const Write& w = native[i];
    const auto reg = static_cast<size_t>(w.reg);
    if (Timer(w.reg)) continue;
    // The same value again changes nothing on the chip, and DOSBox leaves it out.
    const bool kept = Captured(w.reg) && cache[reg] != w.value;
    cache[reg] = w.value;
    if (!kept) continue;
    ++native_kept;
    if (!(captured[at] == w)) {
      std::printf("write %zu of %zu after the key-on: DOSBox %02Xh = %02Xh, native %02Xh = %02Xh\n",
                  at - start, captured.size() - start, captured[at].reg, captured[at].value, w.reg,
                  w.value);
      return 1;
    }
    ++at;
  }
  if (at < captured.size()) {
    std::printf("the capture goes on past the native log (%zu writes after the key-on)\n",
                captured.size() - start);
    return 1;
  }
  std::printf(
      "%zu captured writes from the first key-on equal the native log's, after a dump of %zu "
      "remembered registers\n",
      native_kept, start);
  return 0;
}
