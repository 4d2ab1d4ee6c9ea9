/*
 * Takes the text after the last dot of the last '/'-separated component and lowercases its ASCII
 * letters.
 */
#include "host/common/file_extension.h"

namespace host {

std::string FileExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot that starts the component gives no extension, so "dir/.profile" returns "".
  const bool named = dot != std::string::npos && dot + 1 < path.size() &&
                     (slash == std::string::npos || dot > slash + 1);
  if (!named) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

}  // namespace host
