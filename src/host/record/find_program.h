// Finds a program on the search path the way a shell does, without a shell.
//   std::string ffmpeg = host::FindProgram("ffmpeg", getenv("PATH"));
#pragma once

#include <string>

namespace host {

// The first executable regular file called `name` in a colon-separated directory list like PATH
// (an empty entry is the current directory); empty when there is none.
std::string FindProgram(const std::string& name, const std::string& directories);

}  // namespace host
