// The .dro writer byte for byte: header, code map, delay pairs, the format's limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/common/dro_writer.h"
#include "support/adplug_replay.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr pc::Nanoseconds kMs = 1'000'000;

class DroWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  std::vector<uint8_t> Read(const fs::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(host::ReadFile(path.string(), bytes));
    return bytes;
  }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
    return v;
  }
  testing_support::ScopedTempDir temp_{"velmora-dro"};
  const fs::path dir_ = temp_.path();
};

TEST_F(DroWriterTest, WritesTheHeaderCodeMapAndDelayPairs) {
  const fs::path path = dir_ / "a.dro";
  host::DroWriter dro;
  ASSERT_TRUE(dro.Open(path.string()));
  const pc::FmWrite writes[] = {
      {0, 0x20, 0x01},
      {kMs / 2, 0xB0, 0x31},             // the same millisecond: no delay
      {kMs + kMs / 5, 0x06, 0x55},       // an address the chip ignores: left out
      {kMs + kMs * 9 / 10, 0x40, 0x3F},  // 1 ms later
      {300 * kMs, 0xBD, 0x20},           // 299 ms: a long delay (256) and a short one (43)
  };
  dro.Add(writes);
  EXPECT_FALSE(fs::exists(path)) << "named before it is complete";
  // 69,700 ms: the longest long delay (65,536), another of 16 x 256 and a short one of 68.
  const pc::FmWrite late[] = {{70'000 * kMs, 0x02, 0x80}};
  dro.Add(late);
  ASSERT_TRUE(dro.Close(70'010 * kMs + kMs / 2));

  const std::vector<uint8_t> file = Read(path);
  const std::vector<uint8_t> map(host::DroWriter::CodeMap().begin(),
                                 host::DroWriter::CodeMap().end());
  auto code = [&](uint8_t reg) {
    for (size_t i = 0; i < map.size(); ++i) {
      if (map[i] == reg) return static_cast<uint8_t>(i);
    }
    ADD_FAILURE() << "register " << int{reg} << " not in the map";
    return uint8_t{0};
  };
  const std::vector<uint8_t> pairs = {code(0x20), 0x01, code(0xB0), 0x31, 0x7E, 0x00,
                                      code(0x40), 0x3F, 0x7F,       0x00, 0x7E, 0x2A,
                                      code(0xBD), 0x20, 0x7F,       0xFF, 0x7F, 0x0F,
                                      0x7E,       0x43, code(0x02), 0x80, 0x7E, 0x09};
  ASSERT_EQ(file.size(), 26 + map.size() + pairs.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(U32(file, 8), 2u);  // version 2.0 (major, minor as 16-bit words)
  EXPECT_EQ(U32(file, 12), pairs.size() / 2);
  EXPECT_EQ(U32(file, 16), 70'010u);
  EXPECT_EQ(file[20], 0);  // OPL2
  EXPECT_EQ(file[21], 0);  // interleaved
  EXPECT_EQ(file[22], 0);  // uncompressed
  EXPECT_EQ(file[23], 0x7E);
  EXPECT_EQ(file[24], 0x7F);
  EXPECT_EQ(file[25], map.size());
  EXPECT_TRUE(std::equal(map.begin(), map.end(), file.begin() + 26));
  EXPECT_TRUE(std::equal(pairs.begin(), pairs.end(), file.begin() + 26 + 123));

  // The map: each register an OPL2 decodes once, codes clear of the delay codes.
  EXPECT_EQ(map.size(), 123u);
  EXPECT_LT(map.size(), 0x7Eu);
  EXPECT_EQ(std::set<uint8_t>(map.begin(), map.end()).size(), map.size());
  for (const int reg :
       {0x01, 0x02, 0x03, 0x04, 0x08, 0x20, 0x35, 0x55, 0x75, 0x95, 0xF5, 0xA8, 0xB8, 0xC8, 0xBD}) {
    code(static_cast<uint8_t>(reg));
  }
  for (const int reg : {0x00, 0x05, 0x26, 0x36, 0xA9, 0xBE, 0xF6}) {
    EXPECT_EQ(std::count(map.begin(), map.end(), reg), 0) << reg;
  }
}

// Gaps at the edges of the two delay codes (a short one holds 1 to 256 ms, a long one 256 to
// 65,536 in steps of 256), replayed by AdPlug: each write lands on its millisecond.
TEST_F(DroWriterTest, DelaysAtTheEdgesOfTheirCodesReplayAtTheirMilliseconds) {
  for (const int64_t gap : {1, 255, 256, 257, 511, 512, 513, 65'535, 65'536, 65'537, 65'792}) {
    const fs::path path = dir_ / ("gap-" + std::to_string(gap) + ".dro");
    host::DroWriter dro;
    ASSERT_TRUE(dro.Open(path.string()));
    const pc::FmWrite writes[] = {
        {0, 0x20, 0x01}, {gap * kMs, 0x20, 0x02}, {(2 * gap + 1) * kMs, 0x20, 0x03}};
    dro.Add(writes);
    ASSERT_TRUE(dro.Close((2 * gap + 1) * kMs));
    EXPECT_EQ(U32(Read(path), 16), static_cast<uint32_t>(2 * gap + 1)) << gap;

    const testing_support::Replay replay = testing_support::ReplayWithAdPlug(path.string());
    ASSERT_TRUE(replay.loaded) << gap;
    const std::vector<testing_support::TimedWrite> expected = {
        {0, 0x20, 0x01}, {gap, 0x20, 0x02}, {2 * gap + 1, 0x20, 0x03}};
    EXPECT_EQ(replay.writes, expected) << gap << " ms";
  }
}

// At the format's limit the file stops, still complete and readable, and Close says so.
TEST_F(DroWriterTest, StopsAtItsLimitWithAValidFileAndAMessage) {
  const fs::path path = dir_ / "full.dro";
  host::DroWriter dro(3);
  ASSERT_TRUE(dro.Open(path.string()));
  const pc::FmWrite writes[] = {{0, 0x20, 1}, {0, 0x21, 2}, {5 * kMs, 0x22, 3}, {6 * kMs, 0x23, 4}};
  dro.Add(writes);
  EXPECT_TRUE(dro.stopped());
  EXPECT_FALSE(dro.Close(10 * kMs));
  // Appended, not "'" + path: GCC 12 at -O3 warns wrongly of an overlapping copy in the latter.
  const std::string quoted = std::string("'").append(path.string()).append("'");
  EXPECT_NE(dro.error().find(quoted), std::string::npos) << dro.error();
  EXPECT_NE(dro.error().find("at most 3 pairs"), std::string::npos) << dro.error();
  const std::vector<uint8_t> file = Read(path);
  ASSERT_EQ(file.size(), 26u + 123 + 6);
  EXPECT_EQ(U32(file, 12), 3u);
  EXPECT_EQ(U32(file, 16), 5u);
}

}  // namespace
