/*
 * Writes from offset `written` until the buffer is done and retries interrupted writes. A full
 * non-blocking descriptor returns true with the rest unwritten; any other error returns false.
 */
#include "host/common/write_until_blocked.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host {

bool WriteUntilBlocked(int fd, const void* bytes, size_t size, size_t& written) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (written < size) {
    const ssize_t n = write(fd, p + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (n == 0) break;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace host
