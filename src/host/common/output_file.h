// A file that is written completely or not at all, and a target that is never destroyed.
// Where the name is (or will be) a regular file, the bytes go to a temporary file beside it (a
// unique name, made with O_EXCL), renamed to the name only once everything was written; a file
// left unfinished is removed, so nothing incomplete ever has the name, and a file of the user's
// is never overwritten by a temporary one. A symbolic link is followed: the file it names is
// written that way (made if missing) and the link stays. Anything else at the name (a device, a
// FIFO, a socket) is opened and written through, as every Unix tool does, and never replaced;
// its bytes cannot be taken back, so streaming() writers put nothing they would fix later.
//   host::OutputFile out;
//   if (!out.Create("a.wav")) fail(out.error());    // "cannot write 'a.wav': Permission denied"
//   out.Write(bytes, n);  if (!out.streaming()) out.WriteAt(0, header, 44);
//   if (!out.Commit()) fail(out.error());            // the first failure, naming the file
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OutputFile {
 public:
  // `close_file` closes the descriptor: a network share or a quota may report a failed write
  // only there, and a test stands in for one with a close that fails.
  explicit OutputFile(int (*close_file)(int) = ::close) : close_(close_file) {}
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the temporary file, or opens the target written through (a FIFO waits here for its
  // reader). False, with error(), when the target's folder takes no file, the target is a folder,
  // or the target cannot be opened.
  bool Create(const std::string& target);
  // All the bytes, or false (and error()); later writes do nothing once one failed. A reader
  // that went away is a failed write (EPIPE), never the end of the process.
  bool Write(const void* bytes, size_t size);
  // Not on a streaming() target.
  bool WriteAt(uint64_t offset, const void* bytes, size_t size);
  // Closes and renames. False when anything failed; the temporary file is then gone.
  bool Commit();
  // Removes the temporary file; the target is untouched (a streaming one only closed).
  void Abandon();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& target() const { return target_; }
  // Empty for a streaming() target.
  const std::string& temporary() const { return temporary_; }
  int fd() const { return fd_; }
  // The target is written through (a device, a FIFO, a socket): no seeking, no second chance.
  bool streaming() const { return streaming_; }

  // A streaming() pipe or socket whose reader went away (what a failed encoder met).
  bool reader_left() const;

  // Records a failure found by someone else who wrote the file through fd() (an encoder).
  void Fail(const std::string& reason);

 private:
  bool CreateTemporary(const std::string& path);
  bool OpenThrough(bool socket);

  int (*close_)(int);
  std::string target_;
  std::string renamed_to_;  // the target with its links followed
  std::string temporary_;
  int fd_ = -1;
  bool streaming_ = false;
  std::string error_;
};

// The whole file at once, through an OutputFile. False with a message in *error.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes,
               std::string* error = nullptr);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);
// The name is the standard output's file or pipe (/dev/stdout, or its FIFO by name): the
// console's lines must then go elsewhere, or they would land inside the output.
bool NamesStandardOutput(const std::string& path);

}  // namespace host
