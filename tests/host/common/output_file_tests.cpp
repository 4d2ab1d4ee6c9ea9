#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/common/output_file.h"
#include "host/common/wav_writer.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {}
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
  testing_support::ScopedTempDir temp_{"velmora-output"};
  const fs::path dir_ = temp_.path();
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
      // A folder with no room for a new name says "No such file"; the real reason is that.
      {"/proc/velmora.wav", "its folder '/proc/' takes no new files"},
      {"/proc/self/status", "its folder '/proc/self/' takes no new files"},
  };
  for (const Case& c : cases) {
    host::OutputFile out;
    EXPECT_FALSE(out.Create(c.target.string())) << c.target;
    EXPECT_TRUE(out.error().starts_with("cannot write '" + c.target.string() + "': "))
        << out.error();
    EXPECT_NE(out.error().find(c.reason), std::string::npos) << out.error();
  }
}

// A write that fails only when the file is closed (a network share, a quota) must not be taken
// for a complete file: a close that fails stands in for one.
TEST_F(OutputFileTest, AFailedCloseIsAFailedWrite) {
  const auto failing_close = +[](int fd) {
    ::close(fd);
    errno = EDQUOT;
    return -1;
  };
  for (const std::string& target : {(dir_ / "a.bin").string(), std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    host::OutputFile out(failing_close);
    ASSERT_TRUE(out.Create(target)) << out.error();
    ASSERT_TRUE(out.Write("hello", 5));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.error(), "cannot write '" + target + "': " + std::strerror(EDQUOT));
  }
  EXPECT_TRUE(Names().empty()) << "left behind: " << Names().front();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link is followed: the file it names gets the bytes (made when missing), the link stays.
TEST_F(OutputFileTest, ALinkIsWrittenThroughAndStays) {
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "sub" / "real.bin") << "old";
  fs::create_symlink("sub/real.bin", dir_ / "to-file");
  fs::create_symlink("to-file", dir_ / "to-link");
  fs::create_symlink("sub/new.bin", dir_ / "to-missing");
  struct Case {
    const char* link;
    fs::path written;
  };
  for (const Case& c :
       {Case{"to-file", dir_ / "sub" / "real.bin"}, Case{"to-link", dir_ / "sub" / "real.bin"},
        Case{"to-missing", dir_ / "sub" / "new.bin"}}) {
    SCOPED_TRACE(c.link);
    ASSERT_TRUE(host::WriteFile((dir_ / c.link).string(), {'n', 'e', 'w', '!'}));
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    EXPECT_EQ(Slurp(c.written), "new!");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "to-file", "to-link", "to-missing"}));
}

// Every name the file system takes works, the longest too: the temporary name beside it is then
// cut short (at a whole character), not the name asked for.
TEST_F(OutputFileTest, NamesUpToTheFileSystemsLongestWork) {
  const long name_max = pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 20);
  const auto longest = static_cast<size_t>(name_max);
  for (const std::string& name :
       {std::string(longest - 15, 'a'), std::string(longest - 14, 'b'), std::string(longest, 'c'),
        // 'e' with an accent is two bytes: the cut must not split one
        std::string(longest - 17, 'd') + "\xC3\xA9\xC3\xA9"}) {
    SCOPED_TRACE(name.size());
    host::OutputFile out;
    ASSERT_TRUE(out.Create((dir_ / name).string())) << out.error();
    const std::string temporary = fs::path(out.temporary()).filename().string();
    EXPECT_LE(temporary.size(), longest);
    EXPECT_NE(temporary.find(".partial-"), std::string::npos) << temporary;
    ASSERT_TRUE(out.Write("x", 1));
    ASSERT_TRUE(out.Commit()) << out.error();
    EXPECT_EQ(Slurp(dir_ / name), "x");
  }
  EXPECT_EQ(Names().size(), 4u);
}

// A device or a pipe is written through and never replaced. A pipe whose reader went away is a
// failed write naming the file, and the process lives on (SIGPIPE would end it).
TEST_F(OutputFileTest, DevicesAndPipesAreWrittenThrough) {
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Create("/dev/null")) << out.error();
    EXPECT_TRUE(out.streaming());
    EXPECT_TRUE(out.temporary().empty());
    EXPECT_TRUE(out.Write("abc", 3));
    EXPECT_FALSE(out.WriteAt(0, "x", 1)) << "the bytes are gone";
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const fs::path fifo = dir_ / "p";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char c;
    [[maybe_unused]] const ssize_t n = read(fd, &c, 1);
    close(fd);
  });
  host::OutputFile out;
  ASSERT_TRUE(out.Create(fifo.string())) << out.error();
  EXPECT_TRUE(out.streaming());
  const std::vector<char> block(1 << 16);
  while (out.Write(block.data(), block.size())) {
  }
  reader.join();
  EXPECT_EQ(out.error(), "cannot write '" + fifo.string() + "': its reader went away");
  EXPECT_FALSE(out.Commit());
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A listening socket is connected to and written, as a stream.
  const fs::path socket_path = dir_ / "s";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  std::string got;
  std::thread taker([&] {
    const int fd = accept(listener, nullptr, nullptr);
    char buffer[64];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
  });
  EXPECT_TRUE(host::WriteFile(socket_path.string(), {'s', 'o', 'c', 'k'}));
  taker.join();
  close(listener);
  EXPECT_EQ(got, "sock");
  EXPECT_TRUE(fs::is_socket(socket_path));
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
