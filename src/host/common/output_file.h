// A file that is written completely or not at all. The bytes go to a temporary file beside the
// target (a unique name, made with O_EXCL), renamed to the target's name only once everything
// was written; a file left unfinished is removed, so nothing incomplete ever has the target's
// name, and a file of the user's is never overwritten by a temporary one.
//   host::OutputFile out;
//   if (!out.Create("a.wav")) fail(out.error());    // "cannot write 'a.wav': Permission denied"
//   out.Write(bytes, n);  out.WriteAt(0, header, 44);
//   if (!out.Commit()) fail(out.error());            // the first failure, naming the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the temporary file. False, with error(), when the target's folder takes no file or
  // the target is a folder.
  bool Create(const std::string& target);
  // All the bytes, or false (and error()); later writes do nothing once one failed.
  bool Write(const void* bytes, size_t size);
  bool WriteAt(uint64_t offset, const void* bytes, size_t size);
  // Closes and renames. False when anything failed; the temporary file is then gone.
  bool Commit();
  // Removes the temporary file; the target is untouched.
  void Abandon();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  int fd() const { return fd_; }

  // Records a failure found by someone else who wrote the file through fd() (an encoder).
  void Fail(const std::string& reason);

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::string error_;
};

// The whole file at once, through an OutputFile. False with a message in *error.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes,
               std::string* error = nullptr);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace host
