// song_measure WAV
// The song's top end and its loop, measured in a WAV of the program's sound (16-bit PCM, as
// velmora --headless --audio writes it). It prints, one figure a line:
//   band LOW HIGH DB      power of LOW..HIGH Hz against the whole sound, in dB
//   line-above-14k DB     the loudest spectral line above 14 kHz against the loudest line
//   song-start S          the first sound, in seconds into the file
//   loop FIRST LOOP       ticks of the first pass through the order list and of each later one
//   loop-point S          where the order list jumps back, in seconds (every one in the file)
// The spectrum is the average of Hann-windowed 8192-point transforms, half overlapping (5.9 Hz a
// line at 48 kHz). The loop comes from the song the program plays (SongModule's first track),
// its timing from the tick the music driver sets.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "music/music_driver.h"
#include "music/song_module.h"
#include "pc/pit.h"

namespace {

constexpr size_t kTransform = 8192;

struct Sound {
  int rate = 0;
  std::vector<double> samples;  // the channels' mean, -1..1
};

uint32_t LittleEndian(const std::vector<char>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

std::optional<Sound> ReadWav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF" ||
      std::string(bytes.data() + 8, 4) != "WAVE")
    return std::nullopt;
  uint32_t format = 0, channels = 0, bits = 0;
  Sound sound;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const size_t size = std::min<size_t>(LittleEndian(bytes, at + 4, 4), bytes.size() - at - 8);
    if (id == "fmt " && size >= 16) {
      format = LittleEndian(bytes, at + 8, 2);
      channels = LittleEndian(bytes, at + 10, 2);
      sound.rate = static_cast<int>(LittleEndian(bytes, at + 12, 4));
      bits = LittleEndian(bytes, at + 22, 2);
    } else if (id == "data") {
      if (format != 1 || bits != 16 || channels == 0 || sound.rate <= 0) return std::nullopt;
      const size_t frames = size / (2 * channels);
      sound.samples.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (size_t c = 0; c < channels; ++c) {
          sum += static_cast<int16_t>(LittleEndian(bytes, at + 8 + 2 * (f * channels + c), 2));
        }
        sound.samples[f] = sum / channels / 32768.0;
      }
      return sound;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// In-place radix-2 transform; the size is a power of two.
void Transform(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> odd = x[i + k + len / 2] * w;
        x[i + k + len / 2] = x[i + k] - odd;
        x[i + k] += odd;
      }
    }
  }
}

// Mean power of each line 0..kTransform/2.
std::vector<double> Spectrum(const std::vector<double>& samples) {
  std::vector<double> window(kTransform), power(kTransform / 2 + 1, 0.0);
  for (size_t i = 0; i < kTransform; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kTransform);
  std::vector<std::complex<double>> x(kTransform);
  size_t blocks = 0;
  for (size_t from = 0; from + kTransform <= samples.size(); from += kTransform / 2, ++blocks) {
    for (size_t i = 0; i < kTransform; ++i) x[i] = samples[from + i] * window[i];
    Transform(x);
    for (size_t k = 0; k < power.size(); ++k) power[k] += std::norm(x[k]);
  }
  for (double& p : power) p /= static_cast<double>(std::max<size_t>(blocks, 1));
  return power;
}

uint16_t ModuleWord(size_t at) {
  return static_cast<uint16_t>(music::SongModule.at(at) | music::SongModule.at(at + 1) << 8);
}

// Rows of a pattern: every note, rest or hold event takes 1 + (count & 1Fh) rows.
int PatternRows(uint16_t pattern) {
  const size_t sequences = ModuleWord(109);
  int rows = 0;
  for (size_t at = ModuleWord(sequences + 2u * pattern); ModuleWord(at) != 0xFFFF; at += 2) {
    const int count = ModuleWord(at) >> 8;
    if (count < 0x40) rows += 1 + (count & 0x1F);
  }
  return rows;
}

// Ticks of the first pass through the first track's order list, and of each pass after its jump.
struct Loop {
  int64_t first = 0;
  int64_t again = 0;
};

Loop SongLoop() {
  const size_t subsongs = ModuleWord(107);
  size_t track = 0;
  for (size_t c = 0; c < 9 && track == 0; ++c) track = ModuleWord(subsongs + 2 * c);
  const int speed = ModuleWord(track);
  int64_t rows = 0;
  std::vector<int64_t> rows_before;  // rows played before each order entry
  size_t at = track + 2;
  for (; ModuleWord(at) != 0xFFFF; at += 2) {
    rows_before.push_back(rows);
    if (ModuleWord(at) < 0x8000) rows += PatternRows(ModuleWord(at));
  }
  const size_t target = std::min<size_t>(ModuleWord(at + 2), rows_before.size() - 1);
  // A row every 128 / speed ticks.
  return {rows * 128 / speed, (rows - rows_before[target]) * 128 / speed};
}

double Decibels(double ratio) { return 10 * std::log10(std::max(ratio, 1e-30)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: song_measure WAV\n");
    return 2;
  }
  const std::optional<Sound> sound = ReadWav(argv[1]);
  if (!sound || sound->samples.size() < kTransform) {
    std::fprintf(stderr, "song_measure: %s is not a 16-bit PCM WAV of some length\n", argv[1]);
    return 1;
  }

  const std::vector<double> power = Spectrum(sound->samples);
  const double hz_per_line = static_cast<double>(sound->rate) / kTransform;
  double total = 0;
  for (double p : power) total += p;
  const auto band = [&](double low, double high) {
    double sum = 0;
    for (size_t k = 0; k < power.size(); ++k) {
      const double hz = static_cast<double>(k) * hz_per_line;
      if (hz >= low && hz < high) sum += power[k];
    }
    return Decibels(sum / total);
  };
  const double nyquist = sound->rate / 2.0;
  const double bands[][2] = {{0, 4000},      {4000, 8000},     {8000, 12000}, {12000, 16000},
                             {16000, 20000}, {20000, nyquist}, {5000, 10000}, {12000, nyquist}};
  for (const auto& b : bands) std::printf("band %.0f %.0f %.1f\n", b[0], b[1], band(b[0], b[1]));

  double loudest = 0, loudest_high = 0, high_hz = 0;
  for (size_t k = 1; k < power.size(); ++k) {
    const double hz = static_cast<double>(k) * hz_per_line;
    loudest = std::max(loudest, power[k]);
    if (hz > 14000 && power[k] > loudest_high) {
      loudest_high = power[k];
      high_hz = hz;
    }
  }
  std::printf("line-above-14k %.1f %.0f\n", Decibels(loudest_high / loudest), high_hz);

  // The song starts with a note on silence: the first sample that is not zero.
  const auto first =
      std::find_if(sound->samples.begin(), sound->samples.end(), [](double s) { return s != 0; });
  const double start =
      static_cast<double>(first - sound->samples.begin()) / static_cast<double>(sound->rate);
  std::printf("song-start %.3f\n", start);
  const Loop loop = SongLoop();
  std::printf("loop %lld %lld\n", static_cast<long long>(loop.first),
              static_cast<long long>(loop.again));
  const double tick = static_cast<double>(music::kTimerInputHz / music::SongModule[8]) /
                      static_cast<double>(pc::Pit::kInputHz);
  const double length = static_cast<double>(sound->samples.size()) / sound->rate;
  for (int64_t ticks = loop.first; start + static_cast<double>(ticks) * tick < length;
       ticks += std::max<int64_t>(loop.again, 1)) {
    std::printf("loop-point %.3f\n", start + static_cast<double>(ticks) * tick);
  }
  return 0;
}
