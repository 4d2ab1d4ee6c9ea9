// `velmora --headless` as a user runs it: frame dumps and their format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/common/png_writer.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell, so VELMORA_BINARY must name it at compile time; a
// non-zero exit status fails the test before any file is looked at.
TEST(HeadlessDump, WritesEachShownFrameAndTheFadeAsIndexedPngs) {
  const testing_support::ScopedTempDir temp("velmora-dump");
  const fs::path dir = temp.path() / "frames";  // the program makes it
  const std::string command = std::string(VELMORA_BINARY) +
                              " --headless --frames 3 --dump-frames " + dir.string() +
                              " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int frames = 0, fades = 0;
  // Counting by prefix, not by exact name, also catches stray or extra frame and fade files.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    frames += name.starts_with("frame-");
    fades += name.starts_with("fade-");
  }
  EXPECT_EQ(frames, 3);
  // The fade is dumped in full whatever --frames says: 64 images next to the 3 frames.
  EXPECT_EQ(fades, 64);
  // Frame numbers start at 1 and take six digits; fade numbers take two.
  EXPECT_TRUE(fs::exists(dir / "frame-000001.png"));
  EXPECT_TRUE(fs::exists(dir / "fade-64.png"));

  std::vector<uint8_t> png, pixels;
  host::Palette8 palette;
  int width = 0, height = 0;
  ASSERT_TRUE(host::ReadFile((dir / "frame-000003.png").string(), png));
  // DecodeIndexedPng fills width, height, pixels and palette, so the same variables are reused for
  // the fade image below.
  ASSERT_TRUE(host::DecodeIndexedPng(png, width, height, pixels, palette));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  // The start-up palette widened from 6 to 8 bits: index 1 is (19,30,63) -> (77,121,255).
  EXPECT_EQ(palette[1].red, 77);
  EXPECT_EQ(palette[1].green, 121);
  EXPECT_EQ(palette[1].blue, 255);
  ASSERT_TRUE(host::ReadFile((dir / "fade-64.png").string(), png));
  ASSERT_TRUE(host::DecodeIndexedPng(png, width, height, pixels, palette));
  // The sum of three components is zero only when each is zero, so the last fade step is all
  // black.
  for (const auto& c : palette) EXPECT_EQ(c.red + c.green + c.blue, 0);

  // A range limits the frames, never the fade.
  fs::remove_all(dir);
  ASSERT_EQ(std::system((std::string(VELMORA_BINARY) +
                         " --headless --frames 5 --dump-range 2-3 "
                         "--dump-frames " +
                         dir.string() + " > /dev/null")
                            .c_str()),
            0);
  // The range 2-3 includes both ends: frames 2 and 3 are written, 1 and 4 are not, and the fade
  // still starts at fade-01.
  EXPECT_FALSE(fs::exists(dir / "frame-000001.png"));
  EXPECT_TRUE(fs::exists(dir / "frame-000002.png"));
  EXPECT_TRUE(fs::exists(dir / "frame-000003.png"));
  EXPECT_FALSE(fs::exists(dir / "frame-000004.png"));
  EXPECT_TRUE(fs::exists(dir / "fade-01.png"));
  fs::remove_all(dir);
}

}  // namespace
