// F12 in the window: the picture on screen as an indexed PNG (320x200, the DAC as its palette)
// named by the date and a counter, e.g. velmora-20261212-001.png, never over an existing file.
//   auto path = host::NextScreenshotPath(".", host::LocalDate());
//   bool ok = host::SaveScreenshot(frame, path);
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "host/sdl/frame_mailbox.h"

namespace host {

std::tm LocalDate();
std::string ScreenshotName(const std::tm& date, int counter);
// The day's first name that is not taken in `folder`.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, const std::tm& date);
bool SaveScreenshot(const Frame& frame, const std::filesystem::path& path);

}  // namespace host
