// The id of the program's desktop entry (data/<id>.desktop): what the window's X11 class and
// Wayland app id must be for docks to pair the window with the entry and its icon.
#pragma once

#include <filesystem>
#include <string>

namespace support {

inline std::string DesktopEntryId() {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VELMORA_SOURCE_DIR) / "data")) {
    if (entry.path().extension() == ".desktop") return entry.path().stem().string();
  }
  return "";
}

}  // namespace support
