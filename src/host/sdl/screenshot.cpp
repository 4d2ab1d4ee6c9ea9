#include "host/sdl/screenshot.h"

#include <cstdio>

#include "host/common/picture.h"
#include "host/common/png_writer.h"

namespace host {

std::tm LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm date{};
  localtime_r(&now, &date);
  return date;
}

std::string ScreenshotName(const std::tm& date, int counter) {
  char name[64];
  std::snprintf(name, sizeof name, "velmora-%04d%02d%02d-%03d.png", date.tm_year + 1900,
                date.tm_mon + 1, date.tm_mday, counter);
  return name;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, const std::tm& date) {
  for (int counter = 1;; ++counter) {
    std::filesystem::path path = folder / ScreenshotName(date, counter);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path;
    if (ec) return path;  // let the write report the folder's problem
  }
}

bool SaveScreenshot(const Frame& frame, const std::filesystem::path& path) {
  // The density keeps the 4:3 look in image viewers; the pixels stay the VGA's own 320 x 200.
  const auto png = EncodeIndexedPng(frame.pixels.data(), kPictureWidth, kPictureHeight,
                                    kPictureWidth, PaletteOf(frame.dac), &kVgaPixelDensity);
  return WriteFile(path.string(), png);
}

}  // namespace host
