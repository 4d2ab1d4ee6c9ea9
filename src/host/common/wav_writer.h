// A streaming WAV writer: 16-bit PCM, little-endian, written completely or not at all (through
// an OutputFile: the file gets its name only when Close() succeeds).
//   host::WavWriter wav;  if (!wav.Open("out.wav", 48000, 1)) fail(wav.error());
//   wav.Write(samples, n);
//   if (!wav.Close()) fail(wav.error());   // fixes the sizes in the header, names the file
// The format's sizes are 32-bit: the sound stops at its limit (12.4 hours at 48 kHz mono), and
// Close() then fails with a message that says so, the file itself complete and valid.
// Written through to a pipe or a device (OutputFile::streaming()), the header cannot be fixed at
// the end: it gives both sizes as unknown (0xFFFFFFFF), the streaming form ffmpeg writes to a pipe,
// and readers read the sound to its end.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/output_file.h"

namespace host {

class WavWriter {
 public:
  // The most sound bytes a WAV file can hold: its RIFF size field counts them plus 36.
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

  explicit WavWriter(uint64_t max_data_bytes = kMaxDataBytes) : max_data_bytes_(max_data_bytes) {}
  bool Open(const std::string& path, int sample_rate, int channels);
  void Write(const int16_t* samples, size_t count);  // count = samples over all channels
  bool Close();
  // The file is finished or failed: no more sound goes in.
  bool stopped() const { return !file_.ok() || full_; }
  const std::string& error() const { return error_.empty() ? file_.error() : error_; }
  uint64_t samples_written() const { return samples_; }

 private:
  OutputFile file_;
  uint64_t max_data_bytes_;
  uint64_t samples_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace host
