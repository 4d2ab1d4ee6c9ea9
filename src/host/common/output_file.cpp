#include "host/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/write_until_blocked.h"

namespace host {

namespace {

constexpr char kTemporarySuffix[] = ".partial-XXXXXX";
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;
// The kernel's own bound on the links one name may pass through.
constexpr int kMaxLinks = 40;

// The name the bytes finally go to: `path` with every symbolic link at its end followed, the
// last one possibly naming a file still to be made. A loop is left to the open to report.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return path;
    std::string next(link, static_cast<size_t>(n));
    if (next.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return path;
}

// A name of at most `name_max` bytes for the temporary file of `name` (a name without folders):
// the suffix after as much of the name as fits, cut at a whole UTF-8 character.
std::string TemporaryName(const std::string& name, size_t name_max) {
  size_t keep = name.size();
  if (keep + kTemporarySuffixLength > name_max) {
    keep = name_max > kTemporarySuffixLength ? name_max - kTemporarySuffixLength : 0;
    while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, keep) + kTemporarySuffix;
}

// Writes with SIGPIPE held back on this thread: a reader that left is then the write's EPIPE,
// and the signal it raised is taken so that it never reaches the process.
bool WriteWithoutSigpipe(int fd, const void* bytes, size_t size, size_t& written) {
  sigset_t pipe_signal, old_mask, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const bool wrote = WriteUntilBlocked(fd, bytes, size, written);
  const int error = errno;
  if (!wrote && error == EPIPE && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = error;
  return wrote;
}

}  // namespace

bool OutputFile::Create(const std::string& target) {
  Abandon();
  target_ = target;
  error_.clear();
  streaming_ = false;
  if (target.empty() || target.back() == '/') {
    Fail("it names a folder");
    return false;
  }
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      Fail("it is a folder");
      return false;
    }
    if (!S_ISREG(info.st_mode)) return OpenThrough(S_ISSOCK(info.st_mode));
  } else if (errno != ENOENT) {
    Fail(std::strerror(errno));
    return false;
  }
  renamed_to_ = FollowLinks(target);
  return CreateTemporary(renamed_to_);
}

bool OutputFile::CreateTemporary(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const long name_max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  std::string pattern =
      folder + TemporaryName(path.substr(folder.size()),
                             name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX);
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    struct stat info {};
    // A folder that exists yet has no room for a name (/proc, /sys) says "No such file".
    if (error == ENOENT && stat(folder.empty() ? "." : folder.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
      Fail("its folder '" + (folder.empty() ? std::string(".") : folder) + "' takes no new files");
    } else {
      Fail(std::strerror(error));
    }
    return false;
  }
  temporary_ = pattern;
  // mkostemp makes the file for its owner only; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool OutputFile::OpenThrough(bool socket) {
  if (socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target_.size() >= sizeof address.sun_path) {
      Fail(std::strerror(ENAMETOOLONG));
      return false;
    }
    std::memcpy(address.sun_path, target_.c_str(), target_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 &&
        connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      errno = error;
    }
  } else {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd_ < 0) {
    Fail(std::strerror(errno));
    return false;
  }
  streaming_ = true;
  return true;
}

bool OutputFile::reader_left() const {
  if (!streaming_ || fd_ < 0) return false;
  // A pipe's write end with no reader polls as an error; a socket whose peer closed, as hung up.
  pollfd end{fd_, 0, 0};
  return poll(&end, 1, 0) == 1 && (end.revents & (POLLERR | POLLHUP)) != 0;
}

void OutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write '" + target_ + "': " + reason;
}

bool OutputFile::Write(const void* bytes, size_t size) {
  if (!ok() || fd_ < 0) return false;
  size_t written = 0;
  const bool wrote = streaming_ ? WriteWithoutSigpipe(fd_, bytes, size, written)
                                : WriteUntilBlocked(fd_, bytes, size, written);
  if (!wrote) {
    Fail(errno == EPIPE ? "its reader went away" : std::strerror(errno));
  } else if (written < size) {
    Fail("no progress");
  }
  return ok();
}

bool OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t size) {
  if (!ok() || fd_ < 0) return false;
  if (streaming_) {
    Fail("bytes already sent cannot be rewritten");
    return false;
  }
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    Fail(std::strerror(errno));
    return false;
  }
  const bool written = Write(bytes, size);
  if (written && lseek(fd_, 0, SEEK_END) < 0) Fail(std::strerror(errno));
  return ok();
}

bool OutputFile::Commit() {
  if (fd_ < 0) {
    if (error_.empty()) Fail("it was not opened");
    return false;
  }
  // A network share or a quota may report a failed write only here.
  if (close_(fd_) != 0) Fail(std::strerror(errno));
  fd_ = -1;
  if (ok() && !streaming_ && std::rename(temporary_.c_str(), renamed_to_.c_str()) != 0) {
    Fail(std::strerror(errno));
  }
  if (!ok()) {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) close_(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  OutputFile file;
  if (file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Commit()) return true;
  if (error != nullptr) *error = file.error();
  return false;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  return true;
}

bool NamesStandardOutput(const std::string& path) {
  struct stat named {
  }, standard{};
  // A device (a terminal, /dev/null) keeps nothing that a line could spoil.
  return !path.empty() && stat(path.c_str(), &named) == 0 && !S_ISCHR(named.st_mode) &&
         fstat(STDOUT_FILENO, &standard) == 0 && named.st_dev == standard.st_dev &&
         named.st_ino == standard.st_ino;
}

}  // namespace host
