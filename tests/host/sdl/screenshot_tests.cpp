// F12 screenshots: names by date and counter, never over a file, the picture as indexed PNG and
// its 4:3 copy in whole blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/common/png_writer.h"
#include "host/sdl/screenshot.h"
#include "support/scoped_temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return date;
}

TEST(Screenshot, NamedByDateAndCounter) {
  EXPECT_EQ(ScreenshotName(Date(2026, 12, 12), 1), "velmora-20261212-001.png");
  EXPECT_EQ(ScreenshotName(Date(1994, 3, 5), 42), "velmora-19940305-042.png");
  EXPECT_EQ(ScreenshotName(Date(2026, 1, 1), 1000), "velmora-20260101-1000.png");
}

TEST(Screenshot, TakesTheDaysFirstFreeNameAndWritesThePictureWithItsPalette) {
  const testing_support::ScopedTempDir temp("velmora-shots");
  const fs::path& folder = temp.path();
  const std::tm day = Date(2026, 12, 12);
  EXPECT_EQ(NextScreenshotPath(folder, day), folder / "velmora-20261212-001.png");
  ASSERT_TRUE(WriteFile((folder / "velmora-20261212-001.png").string(), {1}));
  ASSERT_TRUE(WriteFile((folder / "velmora-20261212-002.png").string(), {1}));
  ASSERT_TRUE(WriteFile((folder / "velmora-20261211-003.png").string(), {1}));  // another day
  // A name is taken by either of its files.
  ASSERT_TRUE(WriteFile((folder / "velmora-20261212-003-4x3.png").string(), {1}));
  const fs::path path = NextScreenshotPath(folder, day);
  EXPECT_EQ(path, folder / "velmora-20261212-004.png");
  EXPECT_EQ(AspectCopyPath(path), folder / "velmora-20261212-004-4x3.png");

  auto frame = std::make_unique<Frame>();
  for (size_t i = 0; i < frame->pixels.size(); ++i) frame->pixels[i] = static_cast<uint8_t>(i % 7);
  frame->dac[1] = {19, 30, 63};
  frame->dac[6] = {63, 63, 63};
  ASSERT_TRUE(SaveScreenshot(*frame, path));

  std::vector<uint8_t> png, pixels;
  Palette8 palette;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadFile(path.string(), png));
  ASSERT_TRUE(DecodeIndexedPng(png, width, height, pixels, palette));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), frame->pixels.begin()));
  EXPECT_EQ(palette[1].red, 77);
  EXPECT_EQ(palette[1].green, 121);
  EXPECT_EQ(palette[1].blue, 255);
  EXPECT_EQ(palette[6].red, 255);
  PixelDensity density;
  ASSERT_TRUE(ReadPixelDensity(png, density));
  EXPECT_EQ(density.across, 6u);
  EXPECT_EQ(density.down, 5u);
  // An outside judge: ImageMagick reads the chunk as 6 pixels across to 5 down, which shows the
  // 320 x 200 picture 4 to 3 (ffmpeg takes the two numbers in the other order).
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    const std::string command = "identify -format '%w %h %x %y %[type]' '" + path.string() + "'";
    FILE* judge = popen(command.c_str(), "r");
    ASSERT_NE(judge, nullptr);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, judge) != nullptr;
    pclose(judge);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "320 200 6 5 Palette");
  }

  // The 4:3 copy: each pixel a block 5 wide and 6 tall, the same palette, no density (what a
  // browser shows is what the file holds).
  std::vector<uint8_t> copy_png, copy;
  Palette8 copy_palette;
  ASSERT_TRUE(ReadFile(AspectCopyPath(path).string(), copy_png));
  ASSERT_TRUE(DecodeIndexedPng(copy_png, width, height, copy, copy_palette));
  ASSERT_EQ(width, 1600);
  ASSERT_EQ(height, 1200);
  EXPECT_EQ(width * 3, height * 4);
  size_t wrong = 0;
  for (size_t y = 0; y < 1200; ++y) {
    for (size_t x = 0; x < 1600; ++x) {
      wrong += copy[y * 1600 + x] != frame->pixels[(y / 6) * 320 + x / 5];
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(copy_palette[1].blue, 255);
  EXPECT_EQ(copy_palette[6].red, 255);
  EXPECT_FALSE(ReadPixelDensity(copy_png, density));

  // A folder that is not there: no file, and the message names the file and the reason.
  std::string error;
  EXPECT_FALSE(SaveScreenshot(*frame, folder / "no-such-folder" / "x.png", &error));
  EXPECT_NE(error.find("no-such-folder/x.png"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace host
