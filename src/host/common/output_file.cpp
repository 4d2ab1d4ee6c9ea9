#include "host/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/write_until_blocked.h"

namespace host {

bool OutputFile::Create(const std::string& target) {
  Abandon();
  target_ = target;
  error_.clear();
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    Fail("it is a folder");
    return false;
  }
  if (target.empty() || target.back() == '/') {
    Fail("it names a folder");
    return false;
  }
  std::string pattern = target + ".partial-XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temporary_ = pattern;
  // mkostemp makes the file for its owner only; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

void OutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write '" + target_ + "': " + reason;
}

bool OutputFile::Write(const void* bytes, size_t size) {
  if (!ok() || fd_ < 0) return false;
  size_t written = 0;
  if (!WriteUntilBlocked(fd_, bytes, size, written)) {
    Fail(std::strerror(errno));
  } else if (written < size) {
    Fail("no progress");
  }
  return ok();
}

bool OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t size) {
  if (!ok() || fd_ < 0) return false;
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
  // A network share may report a failed write only here.
  if (close(fd_) != 0 && ok()) Fail(std::strerror(errno));
  fd_ = -1;
  if (ok() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(std::strerror(errno));
  }
  if (!ok()) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) close(fd_);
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

}  // namespace host
