/*
 * Tries each entry of the colon-separated list in order and returns the first path to a regular
 * file that access() reports as executable.
 */
#include "host/record/find_program.h"

#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::string FindProgram(const std::string& name, const std::string& directories) {
  size_t begin = 0;
  for (;;) {
    const size_t end = directories.find(':', begin);
    const size_t length = (end == std::string::npos ? directories.size() : end) - begin;
    const std::string candidate =
        (length == 0 ? std::string(".") : directories.substr(begin, length)) + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return "";
    begin = end + 1;
  }
}

}  // namespace host
