// The write loop of every descriptor the hosts fill: an interrupted write is tried again, a
// partial one goes on with the rest.
//   size_t written = 0;
//   if (!host::WriteUntilBlocked(fd, bytes, size, written)) fail(strerror(errno));
//   // written < size: a non-blocking descriptor is full (EAGAIN), or the write took nothing
#pragma once

#include <cstddef>

namespace host {

// Writes bytes[written .. size) until all are written, the descriptor would block, or a write
// takes nothing; `written` grows by what went out. False on an error, with errno set.
bool WriteUntilBlocked(int fd, const void* bytes, size_t size, size_t& written);

}  // namespace host
