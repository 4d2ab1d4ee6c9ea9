#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "host/common/output_file.h"
#include "host/common/wav_writer.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-output-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(OutputFileTest, TheTargetGetsItsNameOnlyWhenComplete) {
  host::OutputFile out;
  ASSERT_TRUE(out.Create((dir_ / "a.bin").string())) << out.error();
  ASSERT_TRUE(out.Write("hello", 5));
  ASSERT_TRUE(out.WriteAt(0, "J", 1));
  EXPECT_FALSE(fs::exists(dir_ / "a.bin")) << "not before it is complete";
  EXPECT_TRUE(out.temporary().starts_with((dir_ / "a.bin.partial-").string()));
  ASSERT_TRUE(out.Commit()) << out.error();
  EXPECT_EQ(Names(), std::vector<std::string>{"a.bin"});
  EXPECT_EQ(Slurp(dir_ / "a.bin"), "Jello");
  EXPECT_EQ(fs::status(dir_ / "a.bin").permissions() & fs::perms::owner_read,
            fs::perms::owner_read);
}

TEST_F(OutputFileTest, AFailedOrAbandonedFileLeavesNothingAndTheUsersFilesAlone) {
  std::ofstream(dir_ / "a.bin") << "old";
  std::ofstream(dir_ / "a.bin.partial") << "mine";
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Create((dir_ / "a.bin").string()));
    out.Write("new", 3);
    out.Fail("the encoder said no");
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.error(), "cannot write '" + (dir_ / "a.bin").string() + "': the encoder said no");
  }
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Create((dir_ / "a.bin").string()));
    out.Write("new", 3);
  }  // never committed
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "a.bin.partial"}));
  EXPECT_EQ(Slurp(dir_ / "a.bin"), "old");
  EXPECT_EQ(Slurp(dir_ / "a.bin.partial"), "mine");
}

TEST_F(OutputFileTest, TargetsThatCannotBeWrittenAreRefusedAtOnceWithTheReason) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    fs::path target;
    const char* reason;
  };
  const Case cases[] = {
      {dir_ / "folder", "it is a folder"},
      {dir_ / "missing" / "a.wav", "No such file or directory"},
      {dir_ / "file" / "a.wav", "Not a directory"},
      {"/proc/velmora.wav", ""},
  };
  for (const Case& c : cases) {
    host::OutputFile out;
    EXPECT_FALSE(out.Create(c.target.string())) << c.target;
    EXPECT_TRUE(out.error().starts_with("cannot write '" + c.target.string() + "': "))
        << out.error();
    EXPECT_NE(out.error().find(c.reason), std::string::npos) << out.error();
  }
}

// The WAV format counts its bytes in 32 bits. Past that the sound stops, the file is kept
// complete and valid, and the writer fails with a message that says so. A small limit stands
// in for the 4 GB here.
TEST_F(OutputFileTest, AWavFileStopsAtTheFormatsLimitAndSaysSo) {
  const fs::path path = dir_ / "long.wav";
  host::WavWriter wav(/*max_data_bytes=*/1000);
  ASSERT_TRUE(wav.Open(path.string(), 48000, 1));
  const std::array<int16_t, 300> samples{};
  wav.Write(samples.data(), samples.size());
  EXPECT_FALSE(wav.stopped());
  wav.Write(samples.data(), samples.size());
  EXPECT_TRUE(wav.stopped());
  EXPECT_FALSE(wav.Close());
  EXPECT_NE(wav.error().find("4 GB"), std::string::npos) << wav.error();
  EXPECT_NE(wav.error().find(path.string()), std::string::npos) << wav.error();
  const std::string bytes = Slurp(path);
  ASSERT_EQ(bytes.size(), 44u + 1000u);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
  };
  EXPECT_EQ(u32(4), 36u + 1000u);
  EXPECT_EQ(u32(40), 1000u);
  EXPECT_EQ(host::WavWriter::kMaxDataBytes + 36, 0xFFFFFFFFu - 1);
}

}  // namespace
