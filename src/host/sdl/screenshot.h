// F12 in the window: the picture on screen saved twice, named by the date and a counter, never
// over an existing file:
//   velmora-20261212-001.png      the VGA's own 320x200 pixels, indexed (the DAC as palette),
//                                 with a density that image viewers show 4:3
//   velmora-20261212-001-4x3.png  1600x1200, each pixel a block 5 wide and 6 tall: 4:3 where
//                                 the density is ignored (web browsers), still exact pixels
//   auto path = host::NextScreenshotPath(folder, host::LocalDate());
//   bool ok = host::SaveScreenshot(frame, path);   // path and AspectCopyPath(path)
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "host/common/picture.h"
#include "host/sdl/frame_mailbox.h"

namespace host {

// The 4:3 copy's block: whole pixels, 320 x 5 by 200 x 6 = 1600 x 1200.
inline constexpr int kAspectCopyAcross = 5;
inline constexpr int kAspectCopyDown = 6;
static_assert(kPictureWidth * kAspectCopyAcross * kAspectHeight ==
              kPictureHeight * kAspectCopyDown * kAspectWidth);

std::tm LocalDate();
std::string ScreenshotName(const std::tm& date, int counter);
// The 4:3 copy beside a screenshot: velmora-...-001.png -> velmora-...-001-4x3.png.
std::filesystem::path AspectCopyPath(const std::filesystem::path& path);
// The day's first name in `folder` under which neither file exists.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, const std::tm& date);
// Writes both files (each complete or not at all); false if either could not be written, with
// the file and the reason in *error.
bool SaveScreenshot(const Frame& frame, const std::filesystem::path& path,
                    std::string* error = nullptr);

}  // namespace host
