// The real program when its outputs cannot be written: a full disk (a 64 KB tmpfs, mounted in a
// mount namespace of the test's own), closed standard descriptors, signals, and targets that are
// not files (links, FIFOs, devices). Whatever could not be written completely ends with exit code
// 2 and a message naming the file and the reason, nothing incomplete is left under the name
// asked for, and nothing that is not a regular file is ever replaced.
#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/common/output_file.h"
#include "host/common/png_writer.h"
#include "host/record/find_program.h"
#include "support/scoped_temp_dir.h"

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
  void SetUp() override {}
  testing_support::ScopedTempDir temp_{"velmora-outputs"};
  const fs::path dir_ = temp_.path();
};

// A disk that fills up: a 64 KB tmpfs in a mount namespace of the test's own (as root, or as
// anyone in a user namespace where the kernel allows one), else a file-size limit of 64 KB
// (RLIMIT_FSIZE, which every user may set: the write then fails with EFBIG instead).
struct FullDisk {
  std::string run;     // a shell command that runs what follows it ("... sh -c '<commands>'")
  std::string reason;  // what the failed write says
  bool shared = true;  // one space for every file (a limit holds each file to 64 KB instead)
};

std::optional<FullDisk> FindFullDisk(const fs::path& dir) {
  for (const char* unshare : {"unshare -m", "unshare -rm"}) {
    if (Shell(std::string(unshare) + " sh -c 'mount -t tmpfs -o size=64k none " + dir.string() +
              " && echo mounted' 2>/dev/null")
            .out == "mounted\n") {
      return FullDisk{
          std::string(unshare) + " sh -c 'mkdir -p f && mount -t tmpfs -o size=64k none f && ",
          "No space left on device"};
    }
  }
  if (Shell("prlimit --fsize=65536 true 2>/dev/null && echo limited").out == "limited\n") {
    return FullDisk{"mkdir -p f && prlimit --fsize=65536 sh -c '", "File too large", false};
  }
  return std::nullopt;
}

TEST_F(OutputFailure, AFullDiskEndsWithCode2NamingTheFileAndLeavesNothingIncomplete) {
  const std::optional<FullDisk> disk = FindFullDisk(dir_);
  if (!disk) GTEST_SKIP() << "neither a mount namespace nor prlimit is available here";
  struct Case {
    std::string args;
    std::vector<std::string> files;  // as named in the messages
    // Written once another output's temporary file is gone (complete), or named as failed.
    std::string named_or_kept;
    bool needs_shared_space = false;  // small files that only fail together
  };
  const std::string binary = VELMORA_BINARY;
  const Case cases[] = {
      {"--headless --frames 700 --audio f/a.wav", {"f/a.wav"}, ""},
      {"--headless --frames 14000 --opl-log f/a.dro", {"f/a.dro"}, ""},  // 200 s: 83 KB
      {"--headless --frames 300 --dump-frames f/d", {"f/d/frame-"}, "", true},
      // Every output the disk cost is named, not only the first.
      {"--headless --frames 14000 --audio f/a.wav --opl-log f/a.dro --dump-frames f/d",
       {"f/a.wav", "f/d/"},
       "f/a.dro",
       true},
      {"--record f/r.mp4 --seconds 3 --scale 1", {"f/r.mp4"}, ""},
      {"--record f/r.mkv --seconds 3 --scale 1", {"f/r.mkv"}, ""},
      {"--record f/r.webm --seconds 3 --scale 1", {"f/r.webm"}, ""},
  };
  for (const Case& c : cases) {
    if (c.needs_shared_space && !disk->shared) continue;
    SCOPED_TRACE(c.args);
    // A tmpfs lives as long as its namespace: the names left in it are listed from inside.
    const ShellResult r = Shell("cd " + dir_.string() + " && " + disk->run + "{ " + binary + " " +
                                c.args + " >/dev/null 2>err; echo exit=$?; find f -type f; }'");
    const std::string err = Slurp(dir_ / "err");
    EXPECT_NE(r.out.find("exit=2\n"), std::string::npos) << r.out << err;
    for (const std::string& file : c.files) {
      EXPECT_NE(err.find("cannot write '" + file), std::string::npos) << err;
      EXPECT_EQ(r.out.find(file + "\n"), std::string::npos) << "left under its name:\n" << r.out;
    }
    if (!c.named_or_kept.empty()) {
      EXPECT_NE(err.find("cannot write '" + c.named_or_kept) == std::string::npos,
                r.out.find(c.named_or_kept + "\n") == std::string::npos)
          << err << r.out;
    }
    EXPECT_NE(err.find(disk->reason), std::string::npos) << err;
    EXPECT_EQ(r.out.find(".partial"), std::string::npos) << "left behind:\n" << r.out;
    fs::remove_all(dir_ / "f");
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
      // Both exist: the reason is that /proc takes no new file, not "No such file".
      {"--headless --frames 5 --dump-frames /proc/self",
       "cannot write frames into '/proc/self': its folder '/proc/self/' takes no new files"},
      {"--headless --frames 5 --audio /proc/self/status",
       "cannot write '/proc/self/status': its folder '/proc/self/' takes no new files"},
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

// A child of `parent` (the first found in /proc), or -1.
pid_t ChildOf(pid_t parent) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    std::getline(std::ifstream(e.path() / "stat"), stat);
    // pid (name) state ppid ...: the name may hold spaces and parentheses.
    const size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos || end_of_name + 4 >= stat.size()) continue;
    if (std::atoi(stat.c_str() + end_of_name + 4) == parent) return std::stoi(name);
  }
  return -1;
}

// An encoder that is itself stopped (SIGSTOP, a debugger, a frozen container) must not hold up a
// stop signal: the recording ends at once, ffmpeg with it, and nothing is kept.
TEST_F(OutputFailure, AStopSignalEndsARecordingWhoseEncoderIsStopped) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path video = dir_ / "s.mp4";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      freopen((dir_ / "err").c_str(), "w", stderr);
      execl(VELMORA_BINARY, VELMORA_BINARY, "--record", video.c_str(), "--seconds", "600",
            "--scale", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_t ffmpeg = -1;
    for (int i = 0; i < 500 && ffmpeg < 0; ++i) {
      std::this_thread::sleep_for(20ms);
      ffmpeg = ChildOf(pid);
    }
    ASSERT_GT(ffmpeg, 0) << "ffmpeg did not start";
    WaitForFile(dir_, "s.mp4.partial", 0);
    kill(ffmpeg, SIGSTOP);
    kill(pid, signal);
    // Within a second or so; the limit is for a busy machine. Without the kill, never.
    int status = 0;
    pid_t done = 0;
    for (int waited_ms = 0; done == 0 && waited_ms < 20'000; waited_ms += 10) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(10ms);
    }
    if (done == 0) {
      kill(ffmpeg, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the recording did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_NE(Slurp(dir_ / "err").find("recording interrupted; nothing kept"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_EQ(e.path().filename(), "err") << "left behind";
    }
  }
}

// What one output looks like at each kind of target. The bytes that reached the target (the
// file, or what a FIFO's reader got) are judged by an outside reader: ffprobe for the WAV,
// AdPlug for the register log, the PNG decoder for a frame.
struct Output {
  const char* what;
  std::string args;  // with NAME for the target
  std::string name;  // the target, in the run's folder
  std::function<void(const fs::path&)> judge;
};

enum class Reader { kNone, kAll, kLeaves };

struct Target {
  const char* what;
  // Makes the target at `at` (in `dir`); the file whose bytes to judge, empty for a reader's.
  std::function<fs::path(const fs::path& dir, const fs::path& at)> make;
  fs::file_type kind_after;
  Reader reader;
  int code;
  const char* reason;  // empty for a run that succeeds
};

std::string Probe(const fs::path& wav) {
  return Shell(
             "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of "
             "csv=p=0 '" +
             wav.string() + "' 2>&1")
      .out;
}

std::vector<Output> Outputs() {
  return {
      {"WAV", "--headless --frames 1400 --audio NAME", "a.wav",
       [](const fs::path& bytes) {
         if (!host::FindProgram("ffprobe", "/usr/bin:/bin").empty()) {
           EXPECT_EQ(Probe(bytes), "pcm_s16le,48000,1\n");
         }
         EXPECT_GT(fs::file_size(bytes), 48000u * 2 * 20);
       }},
      {"DRO", "--headless --frames 1400 --opl-log NAME", "a.dro",
       [](const fs::path& bytes) {
         CEmuopl opl(48000, true, false);
         const std::unique_ptr<CPlayer> player(CAdPlug::factory(bytes.string(), &opl));
         ASSERT_NE(player, nullptr) << "AdPlug does not take the file";
         EXPECT_EQ(player->gettype(), "DOSBox Raw OPL v2.0");
         EXPECT_GT(player->songlength(), 19'000ul);
       }},
      {"PNG", "--headless --frames 1400 --dump-frames d --dump-range 1400-1400",
       "d/frame-001400.png",
       [](const fs::path& bytes) {
         std::vector<uint8_t> png, pixels;
         host::Palette8 palette{};
         int width = 0, height = 0;
         ASSERT_TRUE(host::ReadFile(bytes.string(), png));
         ASSERT_TRUE(host::DecodeIndexedPng(png, width, height, pixels, palette));
         EXPECT_EQ(width, 320);
         EXPECT_EQ(height, 200);
       }},
  };
}

fs::path Regular(const fs::path& /*dir*/, const fs::path& at) {
  std::ofstream(at) << "old";
  return at;
}
fs::path LinkToFile(const fs::path& dir, const fs::path& at) {
  std::ofstream(dir / "real") << "old";
  fs::create_symlink(fs::absolute(dir / "real"), at);
  return dir / "real";
}
fs::path LinkToMissing(const fs::path& dir, const fs::path& at) {
  fs::create_symlink(fs::absolute(dir / "made"), at);
  return dir / "made";
}
fs::path Fifo(const fs::path& /*dir*/, const fs::path& at) {
  EXPECT_EQ(mkfifo(at.c_str(), 0600), 0);
  return {};
}
fs::path Folder(const fs::path& /*dir*/, const fs::path& at) {
  fs::create_directory(at);
  return {};
}
// The twins of /dev/null and /dev/full, made where the test may make devices.
fs::path NullTwin(const fs::path& /*dir*/, const fs::path& at) {
  EXPECT_EQ(mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << strerror(errno);
  return {};
}
fs::path FullTwin(const fs::path& /*dir*/, const fs::path& at) {
  EXPECT_EQ(mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0) << strerror(errno);
  return {};
}
fs::path LinkToNullTwin(const fs::path& dir, const fs::path& at) {
  NullTwin(dir, dir / "null");
  fs::create_symlink(fs::absolute(dir / "null"), at);
  return {};
}

// A FIFO's reader: all it gets, or (kLeaves) the first bytes before it goes away. The pipe is made
// small, so that every output here is more than it holds and its writer sees the reader go.
std::thread StartReader(Reader mode, const fs::path& fifo, const fs::path& got) {
  if (mode == Reader::kAll) {
    return std::thread([fifo, got] {
      const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      std::ofstream out(got, std::ios::binary);
      char buffer[65536];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.write(buffer, n);
      close(fd);
    });
  }
  // Opened now without waiting for a writer, so that its size is set before the program writes.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(fcntl(fd, F_SETPIPE_SZ, 4096), 4096);
  return std::thread([fd] {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 60'000);
    char start[4];
    [[maybe_unused]] const ssize_t n = read(fd, start, sizeof start);
    close(fd);
  });
}

void RunTargets(const fs::path& dir, const std::vector<Target>& targets) {
  for (const Output& output : Outputs()) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(output.what) + " to " + target.what);
      fs::remove_all(dir);
      fs::create_directories(dir / "d");
      const fs::path at = dir / output.name;
      const fs::path file = target.make(dir, at);
      std::string args = output.args;
      if (const size_t n = args.find("NAME"); n != std::string::npos) {
        args.replace(n, 4, output.name);
      }
      std::thread reader;
      if (target.reader != Reader::kNone) reader = StartReader(target.reader, at, dir / "got");
      const ShellResult r = Shell("cd " + dir.string() + " && " + VELMORA_BINARY + " " + args +
                                  " >/dev/null 2>err; echo $?");
      if (reader.joinable()) reader.join();
      const std::string err = Slurp(dir / "err");
      EXPECT_EQ(r.out, std::to_string(target.code) + "\n") << err;
      if (*target.reason == '\0') {
        EXPECT_EQ(err, "");
      } else {
        EXPECT_NE(err.find("cannot write '" + output.name + "': " + target.reason),
                  std::string::npos)
            << err;
      }
      EXPECT_EQ(fs::symlink_status(at).type(), target.kind_after);
      // A device takes the bytes away; the rest are judged where they went.
      if (target.reader == Reader::kAll) {
        output.judge(dir / "got");
      } else if (target.code == 0 && !file.empty()) {
        output.judge(file);
      }
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        EXPECT_EQ(e.path().string().find(".partial-"), std::string::npos) << e.path();
      }
    }
  }
  fs::remove_all(dir);
}

TEST_F(OutputFailure, EachKindOfTargetIsWrittenAsItsKindAllowsAndKeepsItsKind) {
  using enum fs::file_type;
  RunTargets(
      dir_ / "t",
      {
          {"a file", Regular, regular, Reader::kNone, 0, ""},
          {"a link to a file", LinkToFile, symlink, Reader::kNone, 0, ""},
          {"a link to a missing file", LinkToMissing, symlink, Reader::kNone, 0, ""},
          {"a FIFO with a reader", Fifo, fifo, Reader::kAll, 0, ""},
          {"a FIFO whose reader leaves", Fifo, fifo, Reader::kLeaves, 2, "its reader went away"},
          {"a folder", Folder, directory, Reader::kNone, 2, "it is a folder"},
      });
}

// `--audio /dev/stdout | player -`: the pipe carries the WAV alone (the farewell line goes to the
// standard error), the same sound as a file gets; a reader that leaves early is a failed write.
TEST_F(OutputFailure, TheStandardOutputCarriesAWavAlone) {
  const std::string run =
      "cd " + dir_.string() + " && { " + VELMORA_BINARY + " --headless --frames 140 ";
  ASSERT_EQ(Shell(run + "--audio file.wav >/dev/null; echo $?; }").out, "0\n");
  // The program's own exit code goes to a file: the pipeline's is its reader's.
  Shell(run + "--audio /dev/stdout 2>err; echo $? >code; } | cat >piped.wav");
  EXPECT_EQ(Slurp(dir_ / "code"), "0\n");
  EXPECT_NE(Slurp(dir_ / "err").find("Velmora website"), std::string::npos);
  const std::string file = Slurp(dir_ / "file.wav"), piped = Slurp(dir_ / "piped.wav");
  ASSERT_GT(file.size(), 44u);
  ASSERT_EQ(piped.size(), file.size());
  EXPECT_EQ(piped.substr(44), file.substr(44));
  EXPECT_EQ(U32(piped, 40), 0xFFFFFFFFu) << "the streaming form";
  if (!host::FindProgram("ffprobe", "/usr/bin:/bin").empty()) {
    EXPECT_EQ(Probe(dir_ / "piped.wav"), "pcm_s16le,48000,1\n");
  }
  Shell(run + "--audio /dev/stdout 2>err; echo $? >code; } | head -c 100 >/dev/null");
  EXPECT_EQ(Slurp(dir_ / "code"), "2\n");
  EXPECT_NE(Slurp(dir_ / "err").find("cannot write '/dev/stdout': its reader went away"),
            std::string::npos)
      << Slurp(dir_ / "err");
}

// A recording into a FIFO: ffmpeg writes the pipe (an MP4 fragmented, since it cannot seek back),
// and what the reader got plays; a reader that leaves fails the recording, naming the file.
TEST_F(OutputFailure, ARecordingIntoAFifoPlaysOrSaysItsReaderLeft) {
  if (host::FindProgram("ffprobe", "/usr/bin:/bin").empty()) GTEST_SKIP() << "no ffprobe";
  struct Case {
    const char* name;
    Reader reader;
    int code;
  };
  for (const Case& c : {Case{"a.mp4", Reader::kAll, 0}, Case{"a.mkv", Reader::kAll, 0},
                        Case{"a.webm", Reader::kLeaves, 2}}) {
    SCOPED_TRACE(c.name);
    const fs::path fifo = dir_ / c.name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader = StartReader(c.reader, fifo, dir_ / "got");
    const ShellResult r = Shell("cd " + dir_.string() + " && " + VELMORA_BINARY + " --record " +
                                c.name + " --seconds 2 --scale 1 >/dev/null 2>err; echo $?");
    reader.join();
    EXPECT_EQ(r.out, std::to_string(c.code) + "\n") << Slurp(dir_ / "err");
    EXPECT_TRUE(fs::is_fifo(fifo));
    if (c.code == 0) {
      EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                      (dir_ / "got").string() + "'")
                    .out,
                "video\naudio\n");
    } else {
      EXPECT_NE(Slurp(dir_ / "err")
                    .find(std::string("cannot write '") + c.name + "': its reader went away"),
                std::string::npos)
          << Slurp(dir_ / "err");
    }
    fs::remove(fifo);
  }
}

TEST_F(OutputFailure, DevicesAreWrittenThroughAndNeverReplaced) {
  const fs::path probe = dir_ / "null";
  if (mknod(probe.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device can be made here: " << strerror(errno);
  }
  const int fd = open(probe.c_str(), O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "a device made here cannot be opened: " << strerror(errno);
  close(fd);
  using enum fs::file_type;
  RunTargets(dir_ / "t", {
                             {"a device", NullTwin, character, Reader::kNone, 0, ""},
                             {"a full device", FullTwin, character, Reader::kNone, 2,
                              "No space left on device"},
                             {"a link to a device", LinkToNullTwin, symlink, Reader::kNone, 0, ""},
                         });
}

}  // namespace
