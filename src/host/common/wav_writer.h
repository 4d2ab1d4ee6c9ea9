// A streaming WAV writer: 16-bit PCM, little-endian.
//   host::WavWriter wav;  if (!wav.Open("out.wav", 48000, 1)) ...;  wav.Write(samples, n);
//   wav.Close();   // fixes the sizes in the header
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class WavWriter {
 public:
  ~WavWriter();
  bool Open(const std::string& path, int sample_rate, int channels);
  void Write(const int16_t* samples, size_t count);  // count = samples over all channels
  bool Close();
  uint64_t samples_written() const { return samples_; }

 private:
  FILE* file_ = nullptr;
  uint64_t samples_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  bool ok_ = true;
};

}  // namespace host
