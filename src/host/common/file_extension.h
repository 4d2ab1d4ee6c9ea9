// The extension of a file name, which picks an output's format (.mp4, .mkv, .webm, .dro).
//   if (host::FileExtension("Show.MKV") == "mkv") ...
#pragma once

#include <string>

namespace host {

// In lower case; empty when the last component has none ("a.b/c") or the name ends in a dot.
std::string FileExtension(const std::string& path);

}  // namespace host
