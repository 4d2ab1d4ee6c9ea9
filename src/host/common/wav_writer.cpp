/*
 * Writes 16-bit PCM WAV through an OutputFile. Open writes a 44-byte header with placeholder
 * sizes, and Write appends little-endian samples until max_data_bytes_ is reached. Close then
 * rewrites the header with the real sizes, unless the target streams, and commits.
 */
#include "host/common/wav_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace host {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The sizes a stream gives when it cannot know them (what ffmpeg writes to a pipe): readers then
// read to the end.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

std::array<uint8_t, 44> Header(int rate, int channels, uint32_t data_bytes) {
  std::array<uint8_t, 44> h{};
  // Bytes per frame, e.g. 2 channels give 4 and, at 48000 Hz, a byte rate of 192000.
  const auto block = static_cast<uint16_t>(channels * 2);
  std::copy_n("RIFF", 4, h.begin());
  // The 36 header bytes after the first 8 plus the sound; an unknown size stays unknown.
  Put32(&h[4], data_bytes == kUnknownSize ? kUnknownSize : 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], static_cast<uint16_t>(channels));
  Put32(&h[24], static_cast<uint32_t>(rate));
  Put32(&h[28], static_cast<uint32_t>(rate) * block);
  Put16(&h[32], block);
  Put16(&h[34], 16);
  std::copy_n("data", 4, h.begin() + 36);
  Put32(&h[40], data_bytes);
  return h;
}

}  // namespace

bool WavWriter::Open(const std::string& path, int sample_rate, int channels) {
  rate_ = sample_rate;
  channels_ = channels;
  samples_ = 0;
  full_ = false;
  error_.clear();
  if (!file_.Create(path)) return false;
  // A stream cannot be rewritten later, so it gets unknown sizes now; a file gets 0, fixed by
  // Close.
  const auto h = Header(sample_rate, channels, file_.streaming() ? kUnknownSize : 0);
  return file_.Write(h.data(), h.size());
}

void WavWriter::Write(const int16_t* samples, size_t count) {
  if (stopped()) return;
  // Samples that still fit, e.g. a limit of 10 bytes with 3 samples written leaves (10 - 6) / 2 =
  // 2.
  const uint64_t room = (max_data_bytes_ - samples_ * 2) / 2;
  if (count > room) {
    count = static_cast<size_t>(room);
    full_ = true;
    const double hours =
        static_cast<double>(samples_ + count) / (static_cast<double>(rate_) * channels_ * 3600.0);
    char why[160];
    std::snprintf(why, sizeof why,
                  "the WAV format holds no more than 4 GB; the sound stops after %.2f hours",
                  hours);
    error_ = "cannot write all of '" + file_.target() + "': " + why;
  }
  uint8_t buffer[4096];
  size_t done = 0;
  // Chunks of 2048 samples; stops at the first failed write.
  while (done < count && file_.ok()) {
    const size_t n = std::min(count - done, sizeof buffer / 2);
    for (size_t i = 0; i < n; ++i) Put16(buffer + 2 * i, static_cast<uint16_t>(samples[done + i]));
    file_.Write(buffer, n * 2);
    done += n;
  }
  samples_ += count;
}

bool WavWriter::Close() {
  if (!file_.streaming()) {
    // Overwrites the placeholder header at offset 0 with the sound's real byte count.
    const auto h = Header(rate_, channels_, static_cast<uint32_t>(samples_ * 2));
    file_.WriteAt(0, h.data(), h.size());
  }
  // A file cut at the format's limit is complete and valid, so it is kept; the run still fails.
  return file_.Commit() && error_.empty();
}

}  // namespace host
