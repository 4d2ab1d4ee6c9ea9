// opl_match, the judge of DOSBox's OPL capture, on small captures made here: what DOSBox's
// capture rules let through passes, and every other difference fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct W {
  int reg;  // 1xxh: the second register bank
  int value;
};

// A DOSBox Raw OPL v2.0 file of the writes, each register its own code (DOSBox's layout: codes
// in order of first use, delays after the map), a 1 ms delay between writes.
std::vector<uint8_t> Dro(const std::vector<W>& writes) {
  std::vector<uint8_t> map;
  std::vector<uint8_t> pairs;
  for (const W& w : writes) {
    const auto reg = static_cast<uint8_t>(w.reg & 0xFF);
    size_t code = 0;
    while (code < map.size() && map[code] != reg) ++code;
    if (code == map.size()) map.push_back(reg);
    pairs.insert(pairs.end(), {static_cast<uint8_t>(code | (w.reg > 0xFF ? 0x80 : 0)),
                               static_cast<uint8_t>(w.value), 0xFE, 0x00});
  }
  std::vector<uint8_t> file = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  const uint32_t count = static_cast<uint32_t>(pairs.size() / 2);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(count >> (8 * i)));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(writes.size() >> (8 * i)));
  file.insert(file.end(), {0, 0, 0, 0xFE, 0xFF, static_cast<uint8_t>(map.size())});
  file.insert(file.end(), map.begin(), map.end());
  file.insert(file.end(), pairs.begin(), pairs.end());
  return file;
}

TEST(OplMatch, PassesWhatDosboxCaptureRulesAllowAndNothingElse) {
  // The program: timers, a register set up and set again to the same value, its first key-on,
  // then a write of an unchanged value (DOSBox drops it) and real changes.
  const std::vector<W> native = {{0x04, 0x60}, {0x02, 0xFF}, {0x20, 0x21}, {0x40, 0x00},
                                 {0x20, 0x21}, {0xA0, 0x41}, {0xB0, 0x2A}, {0x40, 0x00},
                                 {0x40, 0x10}, {0xA0, 0x41}, {0xB0, 0x0A}, {0xA1, 0x00}};
  // Its capture: the dump (the program's non-zero registers, and what DOSBox's uncleared memory
  // holds for the rest and the second bank), the key-on, the changes.
  const std::vector<W> good = {{0x20, 0x21}, {0x121, 0x32}, {0x33, 0x49}, {0xA0, 0x41},
                               {0xA5, 0x31}, {0xB0, 0x2A},  {0x40, 0x10}, {0xB0, 0x0A}};
  auto with = [&](size_t at, W w) {
    std::vector<W> v = good;
    v[at] = w;
    return v;
  };
  struct Case {
    const char* what;
    std::vector<W> capture;
    int code;
  };
  const Case cases[] = {
      {"as DOSBox captures", good, 0},
      {"stopped early", std::vector<W>(good.begin(), good.end() - 1), 0},
      {"a value differs", with(7, {0xB0, 0x0B}), 1},
      {"a register differs", with(6, {0x41, 0x10}), 1},
      {"starts at another key-on", with(5, {0xB1, 0x2A}), 1},
      {"the dump differs from a register the program wrote", with(0, {0x20, 0x22}), 1},
      {"the dump lacks a register the program wrote", std::vector<W>(good.begin() + 1, good.end()),
       1},
      {"a write of an unchanged value kept",
       [&] {
         std::vector<W> v = good;
         v.insert(v.begin() + 6, {0x40, 0x00});
         return v;
       }(),
       1},
      {"goes on past the native log",
       [&] {
         std::vector<W> v = good;
         v.push_back({0xA2, 0x11});
         return v;
       }(),
       1},
      {"the garbage in a register seeds the same-value rule: a write of 0 there is kept",
       [&] {
         std::vector<W> v = good;
         v.insert(v.begin() + 4, {0xA1, 0x55});
         v.push_back({0xA1, 0x00});
         return v;
       }(),
       0},
  };
  const testing_support::ScopedTempDir temp("velmora-opl-match");
  const fs::path& dir = temp.path();
  ASSERT_TRUE(host::WriteFile((dir / "native.dro").string(), Dro(native)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(host::WriteFile((dir / "capture.dro").string(), Dro(c.capture)));
    const std::string command = std::string(OPL_MATCH_BINARY) + " " +
                                (dir / "capture.dro").string() + " " +
                                (dir / "native.dro").string() + " > /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code);
  }
  fs::remove_all(dir);
}

}  // namespace
