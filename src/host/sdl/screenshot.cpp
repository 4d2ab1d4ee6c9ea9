/*
 * Names a screenshot from the local date and a counter, then writes the frame twice: an indexed
 * PNG of the VGA's pixels carrying a pixel density, and an enlarged copy beside it in which every
 * pixel becomes a whole block. NextScreenshotPath checks both names before choosing one, so a new
 * pair never lands over either file of an older pair.
 */
#include "host/sdl/screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

std::filesystem::path AspectCopyPath(const std::filesystem::path& path) {
  std::filesystem::path copy = path;
  copy.replace_filename(path.stem().string() + "-4x3" + path.extension().string());
  return copy;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, const std::tm& date) {
  // The counter rises from 1 until neither the plain name nor its 4:3 copy exists.
  for (int counter = 1;; ++counter) {
    std::filesystem::path path = folder / ScreenshotName(date, counter);
    std::error_code ec;
    // The copy's name is checked only when the first check raised no error.
    const bool taken = std::filesystem::exists(path, ec) ||
                       (!ec && std::filesystem::exists(AspectCopyPath(path), ec));
    if (!taken && !ec) return path;
    if (ec) return path;  // let the write report the folder's problem
  }
}

bool SaveScreenshot(const Frame& frame, const std::filesystem::path& path, std::string* error) {
  const Palette8 palette = PaletteOf(frame.dac);
  // The density keeps the 4:3 look in image viewers; the pixels stay the VGA's own 320 x 200.
  const auto png = EncodeIndexedPng(frame.pixels.data(), kPictureWidth, kPictureHeight,
                                    kPictureWidth, palette, &kVgaPixelDensity);
  // When the first file cannot be written, the copy is not attempted.
  if (!WriteFile(path.string(), png, error)) return false;

  constexpr int kWidth = kPictureWidth * kAspectCopyAcross;
  constexpr int kHeight = kPictureHeight * kAspectCopyDown;
  std::vector<uint8_t> blocks(size_t{kWidth} * kHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    // Picture row y becomes output rows y * kAspectCopyDown onward: row 10 fills rows 60 to 65.
    // Its first row is filled pixel by pixel, and the rest are copies of it.
    uint8_t* row = blocks.data() + size_t{kWidth} * size_t(y * kAspectCopyDown);
    const uint8_t* source = frame.pixels.data() + size_t{kPictureWidth} * size_t(y);
    for (int x = 0; x < kPictureWidth; ++x) {
      std::memset(row + x * kAspectCopyAcross, source[x], kAspectCopyAcross);
    }
    for (int copy = 1; copy < kAspectCopyDown; ++copy) {
      std::memcpy(row + size_t{kWidth} * size_t(copy), row, kWidth);
    }
  }
  // The copy is encoded without a density, since its blocks already make it 4:3.
  return WriteFile(AspectCopyPath(path).string(),
                   EncodeIndexedPng(blocks.data(), kWidth, kHeight, kWidth, palette), error);
}

}  // namespace host
