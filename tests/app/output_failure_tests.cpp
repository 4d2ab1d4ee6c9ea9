// The real program when its outputs cannot be written: a full disk (a 64 KB tmpfs, mounted in a
// mount namespace of the test's own), closed standard descriptors, signals. Whatever could not
// be written completely ends with exit code 2 and a message naming the file and the reason,
// and nothing incomplete is left under the name asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ShellResult {
  int code = -1;
  std::string out;  // what the shell command printed
};

ShellResult Shell(const std::string& command) {
  ShellResult r;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  }
  return v;
}

// A WAV whose header counts exactly the bytes that follow it.
void ExpectCompleteWav(const std::string& bytes) {
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
}

// Waits (ten seconds at most) until a file whose name starts with `prefix` holds more than
// `bytes`: the program is then writing it.
void WaitForFile(const fs::path& dir, const std::string& prefix, uintmax_t bytes) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().starts_with(prefix) && fs::file_size(e.path()) > bytes) {
        return;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
}

class OutputFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-outputs-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(OutputFailure, AFullDiskEndsWithCode2NamingTheFileAndLeavesNothingIncomplete) {
  // A mount namespace needs root (or a user namespace); without one the case cannot be made.
  if (Shell("unshare -m sh -c 'mount -t tmpfs -o size=64k none " + dir_.string() +
            " && echo mounted' 2>/dev/null")
          .out != "mounted\n") {
    GTEST_SKIP() << "cannot mount a small tmpfs in a mount namespace here (needs root)";
  }
  struct Case {
    std::string args;
    std::string file;  // as named in the message
  };
  const std::string binary = VELMORA_BINARY;
  const Case cases[] = {
      {"--headless --frames 700 --audio f/a.wav", "f/a.wav"},
      {"--headless --frames 14000 --opl-log f/a.dro", "f/a.dro"},  // 200 s: 83 KB
      {"--headless --frames 300 --dump-frames f/d", "f/d/frame-"},
      {"--record f/r.mp4 --seconds 3 --scale 1", "f/r.mp4"},
      {"--record f/r.mkv --seconds 3 --scale 1", "f/r.mkv"},
      {"--record f/r.webm --seconds 3 --scale 1", "f/r.webm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The tmpfs lives as long as the namespace: the names left in it are listed from inside.
    const ShellResult r =
        Shell("cd " + dir_.string() +
              " && unshare -m sh -c 'mkdir -p f && mount -t tmpfs -o size=64k none f "
              "&& { " +
              binary + " " + c.args + " >/dev/null 2>err; echo exit=$?; find f -type f; }'");
    const std::string err = Slurp(dir_ / "err");
    EXPECT_NE(r.out.find("exit=2\n"), std::string::npos) << r.out << err;
    EXPECT_NE(err.find("cannot write '" + c.file), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(r.out.find(c.file + "\n"), std::string::npos) << "left under its name:\n" << r.out;
    EXPECT_EQ(r.out.find(".partial"), std::string::npos) << "left behind:\n" << r.out;
  }
}

TEST_F(OutputFailure, TargetsAreCheckedBeforeTheShow) {
  std::ofstream(dir_ / "file") << "x";
  fs::create_directories(dir_ / "folder.mp4");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--headless --frames 5 --dump-frames /proc/x", "cannot write frames into '/proc/x': "},
      {"--headless --frames 5 --dump-frames file", "cannot write frames into 'file': "},
      {"--headless --frames 5 --audio folder.mp4", "cannot write 'folder.mp4': it is a folder"},
      {"--record folder.mp4 --seconds 1000", "cannot write 'folder.mp4': it is a folder"},
      {"--export-song missing/s.d00", "cannot write 'missing/s.d00': No such file"},
      {"--headless --frames 5 --opl-log missing/s.dro", "cannot write 'missing/s.dro': No such"},
      {"--headless --frames 5 --opl-log /proc/s.dro", "cannot write '/proc/s.dro': "},
      {"--record r.mp4 --seconds 1000 --opl-log missing/s.dro",
       "cannot write 'missing/s.dro': No such"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ShellResult r =
        Shell("cd " + dir_.string() + " && " + VELMORA_BINARY + " " + c.args + " 2>&1");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // No output of a refused run is left, not even the one that could have been written.
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "file" || name == "folder.mp4") << "left behind: " << name;
  }
}

// Started from cron or a service, the program may find its standard output closed: the file it
// opens next must not take that place, or the console output would go into it.
TEST_F(OutputFailure, ClosedStandardDescriptorsNeverCarryAnOutput) {
  const fs::path wav = dir_ / "q.wav";
  const ShellResult r = Shell(std::string(VELMORA_BINARY) + " --headless --frames 5 --audio " +
                              wav.string() + " >&- 2>&-; echo $?");
  EXPECT_EQ(r.out, "0\n");
  const std::string bytes = Slurp(wav);
  ExpectCompleteWav(bytes);
  EXPECT_EQ(bytes.find("Velmora website"), std::string::npos) << "the farewell line went in";
}

// The signals the program handles end the show in its own order: the sound written so far is a
// complete WAV under its name.
TEST_F(OutputFailure, SignalsDuringAHeadlessRunFinishTheSoundFile) {
  struct Case {
    int signal;
    int code;
  };
  for (const Case c : {Case{SIGINT, 255}, Case{SIGTERM, 0}, Case{SIGHUP, 0}}) {
    SCOPED_TRACE(strsignal(c.signal));
    const fs::path wav = dir_ / "s.wav";
    fs::remove(wav);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      freopen("/dev/null", "w", stdout);
      execl(VELMORA_BINARY, VELMORA_BINARY, "--headless", "--frames", "1000000", "--audio",
            wav.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once the sound is being written, the show is running.
    WaitForFile(dir_, "s.wav.partial", 100'000);
    kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    ExpectCompleteWav(Slurp(wav));
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_EQ(e.path().filename(), "s.wav") << "left behind";
    }
  }
}

TEST_F(OutputFailure, SighupDuringARecordingKeepsNothingAndSaysSo) {
  const fs::path video = dir_ / "h.mp4";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    freopen((dir_ / "err").c_str(), "w", stderr);
    execl(VELMORA_BINARY, VELMORA_BINARY, "--record", video.c_str(), "--seconds", "600", "--scale",
          "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  WaitForFile(dir_, "h.mp4.partial", 0);
  kill(pid, SIGHUP);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_NE(Slurp(dir_ / "err").find("recording interrupted; nothing kept"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename(), "err") << "left behind";
  }
}

}  // namespace
