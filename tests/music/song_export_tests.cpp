// `velmora --export-song`, and the exported module in AdPlug and in Debian's adplay.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "music/song_module.h"
#include "support/scoped_temp_dir.h"

namespace music {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command through the shell and returns its exit code, or -1 when it did not exit
// normally, as on a signal.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the 32-byte field at the offset and drops trailing spaces; for a field of all spaces
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string Trimmed(size_t at) {
  std::string s(reinterpret_cast<const char*>(SongModule.data()) + at, 32);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class SongExportTest : public ::testing::Test {
 protected:
  testing_support::ScopedTempDir temp_{"velmora-export"};
  const fs::path dir_ = temp_.path();
};

TEST_F(SongExportTest, WritesTheModuleThatAdPlugLoadsWithOurTitleAndAuthor) {
  const fs::path module = dir_ / "velmora.d00";
  // The path is single-quoted so the shell passes it as one word.
  ASSERT_EQ(Shell(std::string(VELMORA_BINARY) + " --export-song '" + module.string() + "'"), 0);
  const auto bytes = ReadAll(module);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), SongModule.begin(), SongModule.end()));

  CSilentopl opl;
  std::unique_ptr<CPlayer> player(CAdPlug::factory(module.string(), &opl));
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->gettype(), "EdLib packed (version 4)");
  // Without this check, an empty title from AdPlug would match an empty field and prove nothing.
  EXPECT_FALSE(Trimmed(11).empty());
  EXPECT_EQ(player->gettitle(), Trimmed(11));
  EXPECT_EQ(player->getauthor(), Trimmed(43));
  EXPECT_EQ(player->getsubsongs(), 1u);
  EXPECT_FLOAT_EQ(player->getrefresh(), 70.0f);
}

TEST_F(SongExportTest, AnUnwritableFileGivesExitCode2AndOneLine) {
  const fs::path err = dir_ / "stderr.txt";
  // The directory "missing" is never created, so the export cannot open its file; stderr goes to a
  // file so its lines can be counted.
  const std::string command = std::string(VELMORA_BINARY) + " --export-song '" +
                              (dir_ / "missing" / "velmora.d00").string() + "' 2>'" + err.string() +
                              "'";
  EXPECT_EQ(Shell(command), 2);
  const auto text = ReadAll(err);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_NE(std::string(text.begin(), text.end()).find("velmora.d00"), std::string::npos);
}

TEST_F(SongExportTest, AdplayPlaysTheExportedModuleToAWavFile) {
  if (Shell("command -v adplay > /dev/null") != 0) GTEST_SKIP() << "adplay is not installed";
  const fs::path module = dir_ / "velmora.d00";
  const fs::path wav = dir_ / "velmora.wav";
  ASSERT_EQ(Shell(std::string(VELMORA_BINARY) + " --export-song '" + module.string() + "'"), 0);
  ASSERT_EQ(Shell("adplay -O disk -d '" + wav.string() + "' -o -q --16bit --mono -f 48000 '" +
                  module.string() + "' > /dev/null 2>&1"),
            0);
  const auto bytes = ReadAll(wav);
  // A 44-byte header plus ten seconds of 16-bit mono at 48000 Hz, 48000 × 2 × 10 = 960,000 bytes.
  ASSERT_GT(bytes.size(), 44u + 48000u * 2u * 10u);  // more than ten seconds
  ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, "RIFF"));
  int peak = 0;
  // Samples are read from byte 44 on, two little-endian bytes each.
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    const auto sample = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  EXPECT_GT(peak, 3000);
}

}  // namespace
}  // namespace music
