// The ffmpeg program as an encoder: raw pictures on its standard input, raw sound on its file
// descriptor 3 (arguments "-i pipe:0" and "-i pipe:3").
//   host::FfmpegPipe ffmpeg;
//   if (!ffmpeg.Start("/usr/bin/ffmpeg", args, &error)) ...;
//   ffmpeg.QueueAudio(samples, n);                  // never blocks
//   if (ffmpeg.picture_done()) ffmpeg.SendPicture(bytes, size);
//   ffmpeg.Pump(false);                             // writes what ffmpeg takes now
//   int status = ffmpeg.Finish();                   // 0 when ffmpeg wrote its output
//   std::string messages = ffmpeg.Messages();       // its standard error
// ffmpeg reads its inputs in its own order (it may want sound ahead of the pictures), so neither
// pipe is ever written with a blocking call: queued sound drains whenever ffmpeg takes it, also
// while a picture waits. No shell sees the arguments.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  ~FfmpegPipe();  // aborts a running ffmpeg
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // Starts `program` with `args` (without the program name). False with a reason in *error.
  // ffmpeg's standard error is kept in memory, for Messages(). `output_fd`, when given, is
  // ffmpeg's descriptor kOutputFd (its output "pipe:4").
  static constexpr int kOutputFd = 4;
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error,
             int output_fd = -1);
  // Once stopped() says so (a signal came), a waiting Pump gives up (as a failure) and a wait
  // for ffmpeg kills it: an encoder that is itself stopped (SIGSTOP) or stuck holds nothing up
  // for longer than kStopCheckMs.
  static constexpr int kStopCheckMs = 100;
  void set_stop_check(bool (*stopped)()) { stopped_ = stopped; }

  void QueueAudio(const int16_t* samples, size_t count);
  // No more sound: its pipe closes once the queue is written. ffmpeg may wait for the end of the
  // sound before it takes the last pictures.
  void EndAudio();
  // The next picture; its bytes must stay as they are until picture_done().
  void SendPicture(const void* bytes, size_t size);
  bool picture_done() const { return picture_written_ == picture_size_; }

  // Writes what the pipes take without waiting; with wait, returns once the picture is written.
  // False once ffmpeg stopped reading (it exited or closed an input) or on a stop signal.
  bool Pump(bool wait);

  // Writes the rest of the picture and of the sound, ends both streams and waits: ffmpeg's exit
  // status, or 128 + the signal that ended it (SIGKILL when a stop signal made us end it), or -1
  // when it failed to run or be waited for.
  int Finish();
  // Ends both streams without writing what is queued; then waits for ffmpeg.
  int Abort();
  // What ffmpeg wrote on its standard error so far (everything, once it was waited for).
  std::string Messages() const;

 private:
  bool WriteAudioNow();
  bool WritePictureNow();
  int Wait();
  void CloseAll();

  pid_t pid_ = -1;
  int video_fd_ = -1;
  int audio_fd_ = -1;
  int log_fd_ = -1;
  bool (*stopped_)() = nullptr;
  bool Stopped() const { return stopped_ != nullptr && stopped_(); }
  std::vector<uint8_t> audio_;  // queued sound bytes, written up to audio_written_
  size_t audio_written_ = 0;
  const uint8_t* picture_ = nullptr;
  size_t picture_size_ = 0;
  size_t picture_written_ = 0;
  bool audio_ended_ = false;
  bool broken_ = false;
};

}  // namespace host
