// `velmora --record` as a user runs it, checked with ffprobe and ffmpeg: rate, frame count, both
// streams, their lengths, sound in step with the picture, repeatable output, the pictures equal to
// the headless ones scaled, and the errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/palette.h"
#include "host/common/png_writer.h"
#include "host/common/scaler.h"
#include "host/record/find_program.h"
#include "host/record/record_length.h"
#include "pc/vga.h"
#include "support/scoped_temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kFrameSeconds =
    static_cast<double>(pc::Vga::kDotsPerFrame) / static_cast<double>(pc::Vga::kDotClockHz);

// ---- The length of a recording ----

TEST(RecordLength, FramesOrSecondsIncludeTheFade) {
  struct Case {
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    int64_t key_frame, total;
  };
  const Case cases[] = {
      {10, {}, 10, 74},          {1, {}, 1, 65},
      {{}, {}, 2039, 2103},  // 30 s: round(30 x 70.0863) = 2103 frames
      {{}, 30.0, 2039, 2103},    {{}, 1.0, 6, 70},
      {{}, 0.5, 1, 65},  // shorter than the fade: one frame of the show, then the fade
      {{}, 600.0, 41988, 42052},
  };
  for (const Case& c : cases) {
    host::Options options;
    options.frames = c.frames;
    options.seconds = c.seconds;
    const host::RecordLength length =
        host::PlanRecordLength(options, display::Palette::kFadeRetraces);
    EXPECT_EQ(length.key_frame, c.key_frame);
    EXPECT_EQ(length.frames, c.total);
  }
}

// ---- Finding ffmpeg ----

TEST(FindProgram, TakesTheFirstExecutableFileOnThePath) {
  const testing_support::ScopedTempDir temp("velmora-path");
  const fs::path& root = temp.path();
  for (const char* dir : {"a", "b", "c", "d"}) fs::create_directories(root / dir);
  auto make = [](const fs::path& file, fs::perms perms) {
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, perms);
  };
  make(root / "a" / "tool", fs::perms::owner_read | fs::perms::owner_write);  // not executable
  fs::create_directories(root / "b" / "tool");                                // a directory
  make(root / "c" / "tool", fs::perms::owner_all);
  make(root / "d" / "tool", fs::perms::owner_all);
  const std::string a = (root / "a").string(), b = (root / "b").string(), c = (root / "c").string(),
                    d = (root / "d").string();
  EXPECT_EQ(host::FindProgram("tool", a + ":" + b + ":" + c + ":" + d), c + "/tool");
  EXPECT_EQ(host::FindProgram("tool", d + ":" + c), d + "/tool");
  EXPECT_EQ(host::FindProgram("tool", a + ":" + b), "");
  EXPECT_EQ(host::FindProgram("other", a + ":" + c), "");
  EXPECT_EQ(host::FindProgram("tool", ""), "");  // the current directory only
}

// ---- The built program ----

struct RunResult {
  int code = -1;  // exit code, or 128 + signal
  std::string err;
};

// Runs a program with its output in files; no shell. `path` replaces PATH when set.
class Runner {
 public:
  explicit Runner(fs::path dir) : dir_(std::move(dir)) {}

  pid_t Start(const std::vector<std::string>& args, const std::string* path = nullptr) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      if (path == nullptr || std::string(*e).rfind("PATH=", 0) != 0) env_text.emplace_back(*e);
    }
    if (path != nullptr) env_text.push_back("PATH=" + *path);
    std::vector<std::string> argv_text = args;
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }

  RunResult Wait(pid_t pid) {
    RunResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
      result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::ifstream in(dir_ / "stderr");
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
  }

  RunResult Run(const std::vector<std::string>& args, const std::string* path = nullptr) {
    return Wait(Start(args, path));
  }

  // A program's standard output as bytes.
  std::vector<uint8_t> Output(const std::vector<std::string>& args) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(dir_ / "stdout", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path dir_;
};

using Stream = std::map<std::string, std::string>;

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    ffmpeg_ = host::FindProgram("ffmpeg", path ? path : "/usr/bin:/bin");
    ffprobe_ = host::FindProgram("ffprobe", path ? path : "/usr/bin:/bin");
    if (ffmpeg_.empty() || ffprobe_.empty()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }

  RunResult Velmora(std::vector<std::string> args) {
    args.insert(args.begin(), VELMORA_BINARY);
    return Runner(dir_).Run(args);
  }

  // Each stream's fields, as ffprobe reports them (with a count of decoded frames).
  std::vector<Stream> Probe(const fs::path& file) {
    const auto bytes = Runner(dir_).Output(
        {ffprobe_, "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,r_frame_rate,nb_frames,nb_read_frames,duration,width,"
         "height,sample_rate,channels,start_time,bit_rate,bits_per_sample",
         "-of", "compact=p=0", file.string()});
    std::vector<Stream> streams;
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);) {
      Stream s;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '|');) {
        const size_t eq = field.find('=');
        if (eq != std::string::npos) s[field.substr(0, eq)] = field.substr(eq + 1);
      }
      streams.push_back(s);
    }
    return streams;
  }

  static const Stream* Find(const std::vector<Stream>& streams, const std::string& type) {
    for (const Stream& s : streams) {
      if (s.count("codec_type") && s.at("codec_type") == type) return &s;
    }
    return nullptr;
  }

  // Every picture of a recording, as rgb24 rows.
  std::vector<uint8_t> DecodePictures(const fs::path& file) {
    return Runner(dir_).Output(
        {ffmpeg_, "-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  }
  // The sound, as 16-bit mono samples at 48 kHz.
  std::vector<int16_t> DecodeSound(const fs::path& file) {
    const auto bytes = Runner(dir_).Output({ffmpeg_, "-v", "error", "-i", file.string(), "-f",
                                            "s16le", "-ac", "1", "-ar", "48000", "-"});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::string ffmpeg_, ffprobe_;
  testing_support::ScopedTempDir temp_{"velmora-record"};
  const fs::path dir_ = temp_.path();
};

TEST_F(Record, Mp4RunsAtTheVgaRateWithTheFadeAndSoundOfTheSameLength) {
  const fs::path file = dir_ / "show.mp4";
  const RunResult r = Velmora({"--record", file.string(), "--frames", "10"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // quiet when standard error is not a terminal
  EXPECT_FALSE(fs::exists(dir_ / "show.mp4.partial"));

  const auto streams = Probe(file);
  const Stream* video = Find(streams, "video");
  const Stream* audio = Find(streams, "audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->at("codec_name"), "h264");
  EXPECT_EQ(video->at("r_frame_rate"), "125875/1796");  // 25,175,000 / 359,200 reduced
  EXPECT_EQ(video->at("width"), "1280");
  EXPECT_EQ(video->at("height"), "960");
  EXPECT_EQ(video->at("nb_frames"), "74");
  EXPECT_EQ(video->at("nb_read_frames"), "74");
  EXPECT_EQ(audio->at("codec_name"), "aac");
  EXPECT_EQ(audio->at("sample_rate"), "48000");
  EXPECT_EQ(video->at("start_time"), audio->at("start_time"));
  const double video_seconds = std::stod(video->at("duration"));
  const double audio_seconds = std::stod(audio->at("duration"));
  EXPECT_NEAR(video_seconds, 74 * kFrameSeconds, 1e-5);
  EXPECT_NEAR(audio_seconds, video_seconds, kFrameSeconds);
}

// For video sites: 60 pictures a second, each the one on the screen at its time (frames dropped
// evenly), over the same length with the same sound.
TEST_F(Record, At60FpsFramesAreDroppedEvenlyAndLengthAndSoundStay) {
  const fs::path vga = dir_ / "vga.mp4";
  const fs::path sixty = dir_ / "sixty.mp4";
  ASSERT_EQ(Velmora({"--record", vga.string(), "--frames", "40", "--scale", "1"}).code, 0);
  const RunResult r =
      Velmora({"--record", sixty.string(), "--frames", "40", "--scale", "1", "--fps=60"});
  ASSERT_EQ(r.code, 0) << r.err;

  const auto vga_streams = Probe(vga);
  const auto streams = Probe(sixty);
  const Stream* video = Find(streams, "video");
  const Stream* audio = Find(streams, "audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(Find(vga_streams, "video"), nullptr);
  EXPECT_EQ(video->at("r_frame_rate"), "60/1");
  EXPECT_EQ(video->at("start_time"), audio->at("start_time"));
  const double vga_seconds = std::stod(Find(vga_streams, "video")->at("duration"));
  EXPECT_NEAR(std::stod(video->at("duration")), vga_seconds, 1.0 / 60);
  EXPECT_NEAR(std::stod(audio->at("duration")), vga_seconds, kFrameSeconds);
  EXPECT_EQ(DecodeSound(sixty), DecodeSound(vga));

  // Each 60 fps picture is the VGA frame on the screen at its time: the closest match among the
  // 70.086 fps pictures is that frame (or, where the two clocks nearly meet, the next one).
  constexpr size_t kFrameBytes = 320 * 240 * 3;
  const auto all = DecodePictures(vga);
  const auto kept = DecodePictures(sixty);
  ASSERT_EQ(all.size() % kFrameBytes, 0u);
  ASSERT_EQ(kept.size() % kFrameBytes, 0u);
  const size_t all_count = all.size() / kFrameBytes;
  const size_t kept_count = kept.size() / kFrameBytes;
  EXPECT_NEAR(static_cast<double>(kept_count), static_cast<double>(all_count) * kFrameSeconds * 60,
              1.0);
  auto difference = [&](size_t k, size_t j) {
    int64_t sum = 0;
    for (size_t i = 0; i < kFrameBytes; ++i) {
      sum += std::abs(int{kept[k * kFrameBytes + i]} - int{all[j * kFrameBytes + i]});
    }
    return sum;
  };
  for (size_t k = 0; k < kept_count; ++k) {
    const auto on_screen = static_cast<size_t>(static_cast<double>(k) / 60 / kFrameSeconds);
    // The show's last pictures and the fade's differ too little to tell apart.
    if (on_screen >= 30) break;
    // Searched over a few frames each way: time enough to show a drift or an uneven drop.
    size_t best = on_screen;
    int64_t best_difference = difference(k, on_screen);
    for (size_t j = on_screen >= 4 ? on_screen - 4 : 0; j < std::min(all_count, on_screen + 5);
         ++j) {
      const int64_t d = difference(k, j);
      if (d < best_difference) {
        best = j;
        best_difference = d;
      }
    }
    EXPECT_TRUE(best == on_screen || best == on_screen + 1)
        << "picture " << k << " at 60 fps is frame " << best << ", on screen then: " << on_screen;
  }
}

TEST_F(Record, TheFileNameChoosesTheContainerAndSecondsTheLength) {
  struct Case {
    const char* name;
    const char* video_codec;
    const char* audio_codec;
  };
  const Case cases[] = {
      {"show.mkv", "h264", "aac"}, {"show.webm", "vp9", "opus"}, {"SHOW.MKV", "h264", "aac"}};
  // 1.5 s: round(1.5 x 70.0863) = 105 frames, fade included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    const RunResult r = Velmora({"--record", file.string(), "--seconds", "1.5", "--scale", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto streams = Probe(file);
    const Stream* video = Find(streams, "video");
    const Stream* audio = Find(streams, "audio");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->at("codec_name"), c.video_codec);
    EXPECT_EQ(audio->at("codec_name"), c.audio_codec);
    EXPECT_EQ(video->at("width"), "320");
    EXPECT_EQ(video->at("height"), "240");
    EXPECT_EQ(video->at("nb_read_frames"), "105");
  }
}

TEST_F(Record, TwoRecordingsDecodeToIdenticalPictures) {
  const fs::path first = dir_ / "first.mp4", second = dir_ / "second.mp4";
  ASSERT_EQ(Velmora({"--record", first.string(), "--frames", "30", "--scale", "1"}).code, 0);
  ASSERT_EQ(Velmora({"--record", second.string(), "--frames", "30", "--scale", "1"}).code, 0);
  const auto a = DecodePictures(first);
  const auto b = DecodePictures(second);
  EXPECT_EQ(a.size(), size_t{94} * 320 * 240 * 3);
  EXPECT_TRUE(a == b);
}

// Frame n of the recording is the headless picture n, scaled as the window shows it, up to the
// codec's loss (4:2:0 colour takes much of the blue out of a lone star 2 pixels wide); its
// neighbours are clearly further from it (the stars move every frame; in the fade, 8 frames dim
// every colour by 8 steps of 63).
TEST_F(Record, EachFrameIsTheHeadlessPictureOfThatRetraceScaled) {
  const fs::path dumps = dir_ / "dumps";
  const RunResult dumped =
      Velmora({"--headless", "--frames", "20", "--dump-frames", dumps.string()});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  const fs::path file = dir_ / "show.mp4";
  ASSERT_EQ(Velmora({"--record", file.string(), "--frames", "20", "--scale", "2"}).code, 0);
  const auto decoded = DecodePictures(file);
  constexpr size_t kFrameBytes = 640 * 480 * 3;
  ASSERT_EQ(decoded.size(), kFrameBytes * 84);

  host::Scaler scaler(640, 480);
  auto expected = [&](int n) {  // frames 1-20, then the fade 21-84
    char name[32];
    if (n <= 20) {
      std::snprintf(name, sizeof name, "frame-%06d.png", n);
    } else {
      std::snprintf(name, sizeof name, "fade-%02d.png", n - 20);
    }
    std::vector<uint8_t> png, pixels;
    host::Palette8 palette;
    int width = 0, height = 0;
    EXPECT_TRUE(host::ReadFile((dumps / name).string(), png)) << name;
    EXPECT_TRUE(host::DecodeIndexedPng(png, width, height, pixels, palette)) << name;
    std::vector<uint32_t> argb(320 * 200), out(scaler.pixel_count());
    for (size_t i = 0; i < argb.size() && i < pixels.size(); ++i) {
      const host::Rgb8 c = palette[pixels[i]];
      argb[i] = 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    }
    scaler.Scale(argb.data(), out.data());
    return out;
  };
  // Over the pixels that show something: the mean absolute difference, and the mean signed
  // difference of each component (a colour shift), in 8-bit levels.
  struct Difference {
    double mean = 0;
    std::array<double, 3> shift{};
  };
  auto compare = [&](const std::vector<uint32_t>& want, int n) {
    const uint8_t* got = &decoded[kFrameBytes * static_cast<size_t>(n - 1)];
    Difference d;
    size_t count = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      if ((want[i] & 0xFFFFFF) == 0) continue;
      ++count;
      for (size_t c = 0; c < 3; ++c) {
        const int delta = int(got[3 * i + c]) - int((want[i] >> (16 - 8 * c)) & 0xFF);
        d.mean += std::abs(delta);
        d.shift[c] += delta;
      }
    }
    if (count == 0) return d;
    d.mean /= static_cast<double>(count * 3);
    for (double& v : d.shift) v /= static_cast<double>(count);
    return d;
  };
  for (int n : {1, 2, 10, 19, 20, 21, 30, 60}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const auto want = expected(n);
    const Difference own = compare(want, n);
    EXPECT_LT(own.mean, 12.0);
    for (double shift : own.shift) EXPECT_LT(std::abs(shift), 30.0);
    if (n <= 20) {
      if (n > 1) {
        EXPECT_GT(compare(want, n - 1).mean, 2 * own.mean);
      }
      if (n < 20) {
        EXPECT_GT(compare(want, n + 1).mean, 2 * own.mean);
      }
    } else {
      EXPECT_GT(compare(want, n + 8).mean, 2 * own.mean);
    }
  }
  // The end of the fade is black, but for a trace of colour noise.
  double sum = 0;
  for (size_t i = kFrameBytes * 83; i < decoded.size(); ++i) {
    ASSERT_LE(decoded[i], 8) << i;
    sum += decoded[i];
  }
  EXPECT_LT(sum / kFrameBytes, 0.05);
}

// Video time 0 is the start of the first retrace, PC time 329,600 dots = 13.09 ms, so the sound
// must be the machine's sound from sample floor(0.0130923... x 48,000) = 628 on.
TEST_F(Record, SoundStartsAtTheFirstRetraceToTheSampleAndTheRegisterLogIsTheHeadlessOne) {
  const fs::path wav = dir_ / "machine.wav";
  const fs::path headless_dro = dir_ / "headless.dro", recorded_dro = dir_ / "recorded.dro";
  const RunResult headless = Velmora({"--headless", "--frames", "150", "--audio", wav.string(),
                                      "--opl-log", headless_dro.string()});
  ASSERT_EQ(headless.code, 0) << headless.err;
  // The WAV's format chunk as a reader takes it: ffprobe's bit rate is the chunk's byte rate.
  const std::vector<Stream> sound = Probe(wav);
  ASSERT_EQ(sound.size(), 1u);
  for (const auto& [field, value] : Stream{{"codec_name", "pcm_s16le"},
                                           {"sample_rate", "48000"},
                                           {"channels", "1"},
                                           {"bits_per_sample", "16"},
                                           {"bit_rate", "768000"}}) {
    EXPECT_EQ(sound[0].count(field) ? sound[0].at(field) : "", value) << field;
  }
  const fs::path file = dir_ / "show.mp4";
  ASSERT_EQ(Velmora({"--record", file.string(), "--frames", "150", "--scale", "1", "--opl-log",
                     recorded_dro.string()})
                .code,
            0);

  // The register log of the recording is the headless run's up to the recording's end, the
  // end of its last frame (the chip's silencing at the exit may take the bus a little past it).
  std::vector<uint8_t> headless_log, recorded_log;
  ASSERT_TRUE(host::ReadFile(headless_dro.string(), headless_log));
  ASSERT_TRUE(host::ReadFile(recorded_dro.string(), recorded_log));
  constexpr size_t kPairsAt = 26 + 123;
  ASSERT_GT(recorded_log.size(), kPairsAt + 500);
  auto u32 = [](const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
    return v;
  };
  EXPECT_NEAR(u32(recorded_log, 16), static_cast<double>(pc::Vga::RetraceStart(214) / 1'000'000),
              1);
  size_t written = recorded_log.size();
  while (written > kPairsAt && recorded_log[written - 2] >= 0x7E) written -= 2;  // padding delays
  ASSERT_LE(written, headless_log.size());
  EXPECT_TRUE(std::equal(recorded_log.begin() + kPairsAt,
                         recorded_log.begin() + static_cast<long>(written),
                         headless_log.begin() + kPairsAt));

  std::vector<uint8_t> wav_bytes;
  ASSERT_TRUE(host::ReadFile(wav.string(), wav_bytes));
  ASSERT_GT(wav_bytes.size(), 44u);
  std::vector<int16_t> machine((wav_bytes.size() - 44) / 2);
  std::memcpy(machine.data(), wav_bytes.data() + 44, machine.size() * 2);
  const std::vector<int16_t> recorded = DecodeSound(file);

  const int64_t expected_offset = pc::MulDiv(pc::Vga::RetraceStart(0), 48000, pc::kSecond);  // 628
  ASSERT_EQ(expected_offset, 628);
  // The recorded length: the machine's samples from there to the end of the last frame.
  const int64_t end = pc::MulDiv(pc::Vga::RetraceStart(214), 48000, pc::kSecond);
  EXPECT_NEAR(static_cast<double>(recorded.size()), static_cast<double>(end - expected_offset),
              1024);  // an AAC frame

  // Best match of a second of music against the machine's sound, over a range of offsets.
  const size_t from = 24000, length = 48000;
  ASSERT_GT(recorded.size(), from + length);
  double energy = 0;
  for (size_t i = from; i < from + length; ++i) energy += double(recorded[i]) * recorded[i];
  ASSERT_GT(energy / length, 100.0 * 100.0) << "the recording is silent";
  int64_t best_offset = -1;
  double best = -1;
  for (int64_t offset = 0; offset <= 2000; ++offset) {
    double dot = 0;
    for (size_t i = from; i < from + length; ++i) {
      dot += double(recorded[i]) * machine[static_cast<size_t>(offset) + i];
    }
    if (dot > best) {
      best = dot;
      best_offset = offset;
    }
  }
  EXPECT_EQ(best_offset, expected_offset);
}

TEST_F(Record, WithoutFfmpegTheErrorNamesThePackage) {
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  const fs::path file = dir_ / "show.mp4";
  const std::string path = empty.string();
  const RunResult r =
      Runner(dir_).Run({VELMORA_BINARY, "--record", file.string(), "--frames", "2"}, &path);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "velmora: --record needs ffmpeg (Debian package 'ffmpeg'); install it with: apt-get "
            "install ffmpeg\n");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir_ / "show.mp4.partial"));
}

TEST_F(Record, BadRequestsAreRefusedAndLeaveNoFile) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::string missing_dir = (dir_ / "no" / "such" / "show.mp4").string();
  const std::string file = (dir_ / "show.mp4").string();
  const Case cases[] = {
      {{"--record", missing_dir, "--frames", "2"}, "cannot write"},
      {{"--record", file, "--frames", "2", "--seconds", "3"}, "--seconds"},
  };
  for (const Case& c : cases) {
    const RunResult r = Velmora(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().extension() == ".mp4" || entry.path().extension() == ".partial", false)
        << entry.path();
  }
}

// Ctrl+C while recording: the show stops, ffmpeg with it, and no file is left behind.
TEST_F(Record, AnInterruptedRecordingLeavesNothing) {
  const fs::path file = dir_ / "show.mp4";
  Runner runner(dir_);
  const pid_t pid = runner.Start({VELMORA_BINARY, "--record", file.string(), "--seconds", "300"});
  ASSERT_GT(pid, 0);
  const fs::path partial = dir_ / "show.mp4.partial";
  // Wait until ffmpeg is writing, then interrupt.
  for (int i = 0; i < 600; ++i) {
    std::error_code ec;
    if (fs::file_size(partial, ec) > 0 && !ec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGINT);
  const RunResult r = runner.Wait(pid);
  EXPECT_EQ(r.code, 128 + SIGINT);
  EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(partial));
}

}  // namespace
