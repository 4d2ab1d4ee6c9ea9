#include "host/common/wav_writer.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

std::array<uint8_t, 44> Header(int rate, int channels, uint32_t data_bytes) {
  std::array<uint8_t, 44> h{};
  const auto block = static_cast<uint16_t>(channels * 2);
  std::copy_n("RIFF", 4, h.begin());
  Put32(&h[4], 36 + data_bytes);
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

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int sample_rate, int channels) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  const auto h = Header(sample_rate, channels, 0);
  ok_ = std::fwrite(h.data(), 1, h.size(), file_) == h.size();
  rate_ = sample_rate;
  channels_ = channels;
  return ok_;
}

void WavWriter::Write(const int16_t* samples, size_t count) {
  if (file_ == nullptr) return;
  uint8_t buffer[4096];
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min(count - done, sizeof buffer / 2);
    for (size_t i = 0; i < n; ++i) Put16(buffer + 2 * i, static_cast<uint16_t>(samples[done + i]));
    ok_ = ok_ && std::fwrite(buffer, 2, n, file_) == n;
    done += n;
  }
  samples_ += count;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return ok_;
  const auto h = Header(rate_, channels_, static_cast<uint32_t>(samples_ * 2));
  ok_ = ok_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
        std::fwrite(h.data(), 1, h.size(), file_) == h.size();
  ok_ = std::fclose(file_) == 0 && ok_;
  file_ = nullptr;
  return ok_;
}

}  // namespace host
