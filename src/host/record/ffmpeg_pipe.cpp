/*
 * Spawns ffmpeg with two pipes, pictures on its descriptor 0 and sound on 3, and keeps its
 * standard error in a memory file. Both pipes are fed with non-blocking writes. Sound is queued in
 * audio_ and pushed whenever the pipe takes it. A picture is held by pointer and written in pieces
 * across calls. Pump writes both, and when asked it polls until the picture is through. Finish
 * ends the sound, then the pictures, then reaps the process. A failed write sets broken_; after
 * that Pump returns false and the queued data stays unsent.
 */
#include "host/record/ffmpeg_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/write_until_blocked.h"

// Passed to posix_spawn so that ffmpeg gets this process's environment.
extern char** environ;

namespace host {

namespace {

// A pipe whose ends sit at descriptor numbers above those ffmpeg is given (0 and 3), so that
// moving the read ends there never meets an end already in place.
bool MakePipe(int& read_end, int& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // F_DUPFD with 10 takes the lowest free number from 10 up, which keeps clear of 0 to 4.
  read_end = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  write_end = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  close(fds[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
    return false;
  }
  // A large pipe saves ffmpeg and us a switch per 64 KB of picture; the default size also works.
  fcntl(write_end, F_SETPIPE_SZ, 1 << 20);
  fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);
  return true;
}

}  // namespace

FfmpegPipe::~FfmpegPipe() {
  if (pid_ > 0) Abort();
  CloseAll();
  if (log_fd_ >= 0) close(log_fd_);
}

bool FfmpegPipe::Start(const std::string& program, const std::vector<std::string>& args,
                       std::string* error, int output_fd) {
  // If this fails, log_fd_ stays -1, no dup2 onto 2 is made, and ffmpeg writes to our own standard
  // error.
  log_fd_ = memfd_create("ffmpeg-log", MFD_CLOEXEC);
  int video_read = -1, audio_read = -1;
  // Above the numbers ffmpeg is given, like the pipes' ends.
  const int output = output_fd >= 0 ? fcntl(output_fd, F_DUPFD_CLOEXEC, 10) : -1;
  if (!MakePipe(video_read, video_fd_) || !MakePipe(audio_read, audio_fd_) ||
      (output_fd >= 0 && output < 0)) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    if (video_read >= 0) close(video_read);
    if (audio_read >= 0) close(audio_read);
    if (output >= 0) close(output);
    CloseAll();
    return false;
  }

  std::vector<std::string> argv_text;
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each dup2 gives ffmpeg its numbered descriptor without close-on-exec, while the CLOEXEC
  // sources themselves close at exec.
  posix_spawn_file_actions_adddup2(&actions, video_read, 0);
  posix_spawn_file_actions_adddup2(&actions, audio_read, 3);
  if (log_fd_ >= 0) posix_spawn_file_actions_adddup2(&actions, log_fd_, 2);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, kOutputFd);
  // The recorder ignores SIGPIPE to see a stopped ffmpeg as a write error; ffmpeg should not.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The read ends close here so that ffmpeg holds the only readers. Once it exits, our writes fail
  // with EPIPE instead of waiting.
  close(video_read);
  close(audio_read);
  if (output >= 0) close(output);
  if (rc != 0) {
    pid_ = -1;
    *error = "cannot start " + program + ": " + std::strerror(rc);
    CloseAll();
    return false;
  }
  return true;
}

void FfmpegPipe::QueueAudio(const int16_t* samples, size_t count) {
  if (broken_ || audio_ended_) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  audio_.insert(audio_.end(), bytes, bytes + count * sizeof(int16_t));
  WriteAudioNow();
}

void FfmpegPipe::EndAudio() {
  audio_ended_ = true;
  WriteAudioNow();
}

void FfmpegPipe::SendPicture(const void* bytes, size_t size) {
  // Only the pointer is kept; the caller's bytes are written in place over later calls.
  picture_ = static_cast<const uint8_t*>(bytes);
  picture_size_ = size;
  picture_written_ = 0;
  if (!broken_) WritePictureNow();
}

bool FfmpegPipe::WriteAudioNow() {
  if (audio_fd_ < 0) return true;
  if (!WriteUntilBlocked(audio_fd_, audio_.data(), audio_.size(), audio_written_)) {
    broken_ = true;
    return false;
  }
  // A fully written queue is emptied. After EndAudio the pipe also closes, so ffmpeg sees the end
  // of the sound.
  if (audio_written_ == audio_.size()) {
    audio_.clear();
    audio_written_ = 0;
    if (audio_ended_ && audio_fd_ >= 0) {
      close(audio_fd_);
      audio_fd_ = -1;
    }
  } else if (audio_written_ >= (1u << 20)) {
    audio_.erase(audio_.begin(), audio_.begin() + static_cast<std::ptrdiff_t>(audio_written_));
    audio_written_ = 0;
  }
  return true;
}

bool FfmpegPipe::WritePictureNow() {
  if (!WriteUntilBlocked(video_fd_, picture_, picture_size_, picture_written_)) {
    broken_ = true;
    return false;
  }
  return true;
}

bool FfmpegPipe::Pump(bool wait) {
  for (;;) {
    if (broken_) return false;
    if (!WriteAudioNow() || !WritePictureNow()) return false;
    const bool picture_left = !picture_done() && video_fd_ >= 0;
    const bool audio_left = audio_written_ < audio_.size() && audio_fd_ >= 0;
    // Without wait, this makes one pass. With wait, while the picture pipe is open only the
    // picture is awaited; once Finish has closed it, the loop goes on until the sound is written
    // as well.
    if (!wait || (!picture_left && (!audio_left || video_fd_ >= 0))) return true;
    // Waiting: for the picture, or after the end of the pictures for the rest of the sound.
    pollfd fds[2] = {{picture_left ? video_fd_ : -1, POLLOUT, 0},
                     {audio_left ? audio_fd_ : -1, POLLOUT, 0}};
    // poll ignores entries whose descriptor is -1; the timeout lets Stopped() be checked every
    // kStopCheckMs.
    if (poll(fds, 2, kStopCheckMs) < 0 && errno != EINTR) broken_ = true;
    if (Stopped()) broken_ = true;
  }
}

int FfmpegPipe::Finish() {
  if (pid_ <= 0) return -1;
  EndAudio();
  // The video pipe is closed and the rest of the sound written only if the picture got through;
  // otherwise everything closes unsent.
  if (Pump(true)) {
    close(video_fd_);
    video_fd_ = -1;
    Pump(true);
  }
  CloseAll();
  return Wait();
}

int FfmpegPipe::Abort() {
  if (pid_ <= 0) return -1;
  CloseAll();
  return Wait();
}

std::string FfmpegPipe::Messages() const {
  std::string text;
  // Reads from the start each time, because the memory file's offset is shared with ffmpeg's
  // descriptor 2, whose writes have moved it to the end.
  if (log_fd_ < 0 || lseek(log_fd_, 0, SEEK_SET) < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(log_fd_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

int FfmpegPipe::Wait() {
  int status = 0;
  pid_t r;
  bool killed = false;
  // Readable once ffmpeg has ended (Linux 5.3 on); without one the wait looks every few ms.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    r = waitpid(pid_, &status, WNOHANG);
    // Stops on a reaped child or on an error other than EINTR; after EINTR, waitpid is tried again
    // at once.
    if (r != 0 && !(r < 0 && errno == EINTR)) break;
    if (r == 0 && !killed && Stopped()) {
      // SIGKILL also ends a process that is itself stopped.
      kill(pid_, SIGKILL);
      killed = true;
    }
    if (r != 0) continue;
    pollfd end{exited, POLLIN, 0};
    // Without a pidfd, a poll on no descriptors is just a 5 ms sleep.
    poll(exited >= 0 ? &end : nullptr, exited >= 0 ? 1 : 0, exited >= 0 ? kStopCheckMs : 5);
  }
  if (exited >= 0) close(exited);
  pid_ = -1;
  if (r < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal is reported the way shells do it, e.g. SIGKILL as 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void FfmpegPipe::CloseAll() {
  if (video_fd_ >= 0) close(video_fd_);
  if (audio_fd_ >= 0) close(audio_fd_);
  video_fd_ = -1;
  audio_fd_ = -1;
  audio_.clear();
  audio_written_ = 0;
  picture_ = nullptr;
  picture_size_ = picture_written_ = 0;
}

}  // namespace host
