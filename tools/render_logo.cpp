// Renders the logo for a look by eye: the grid drawing enlarged, and frames of the logo alone
// (trail colours only, no stars) as the screen shows them, 4:3 with tall pixels.
//   render_logo [output-folder] [frame ...]      defaults: /tmp and frames 1 200 301 330 400
// Writes logo_grid.png and logo_frame_<n>.png; logo_frame.png is the last frame asked for.
//   render_logo --icon SIZE FILE.png [frame]     the program's icon: one frame of the logo
//                                                (default kIconFrame) on a dark square
//   render_logo --icon-source SIZE FILE.cpp      the same icon as RGBA bytes in a C++ source,
//                                                for the window (app/window_icon.h)
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/logo/logo.h"
#include "effects/logo/logo_lines.h"
#include "host/common/output_file.h"

namespace {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

class Image {
 public:
  Image(int width, int height) : width_(width), height_(height), pixels_(Size(width, height)) {}

  void Set(int x, int y, Rgb c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
      pixels_[Index(x, y)] = c;
    }
  }
  Rgb Get(int x, int y) const { return pixels_[Index(x, y)]; }
  // Gives the image an alpha channel (opaque until set).
  void SetAlpha(int x, int y, uint8_t a) {
    if (alpha_.empty()) alpha_.assign(pixels_.size(), 255);
    alpha_[Index(x, y)] = a;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  // Rows top first, four bytes a pixel.
  std::vector<uint8_t> Rgba() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels_.size() * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
      bytes.insert(bytes.end(), {pixels_[i].r, pixels_[i].g, pixels_[i].b,
                                 alpha_.empty() ? uint8_t{255} : alpha_[i]});
    }
    return bytes;
  }

  bool WritePng(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(file);
      return false;
    }
    png_init_io(png, file);
    const bool alpha = !alpha_.empty();
    const size_t channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width_) * channels);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Rgb c = Get(x, y);
        const auto i = static_cast<size_t>(x) * channels;
        row[i] = c.r;
        row[i + 1] = c.g;
        row[i + 2] = c.b;
        if (alpha) row[i + 3] = alpha_[Index(x, y)];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
  }

 private:
  static size_t Size(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
  std::vector<uint8_t> alpha_;
};

// A thick line for the enlarged grid picture, sampled densely along its length.
void ThickLine(Image& image, double x1, double y1, double x2, double y2, double radius, Rgb c) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  const int steps = std::max(1, static_cast<int>(length * 2));
  const int r = static_cast<int>(std::ceil(radius));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = x1 + (x2 - x1) * t;
    const double y = y1 + (y2 - y1) * t;
    for (int oy = -r; oy <= r; ++oy) {
      for (int ox = -r; ox <= r; ++ox) {
        if (ox * ox + oy * oy <= radius * radius) {
          image.Set(static_cast<int>(std::lround(x)) + ox, static_cast<int>(std::lround(y)) + oy,
                    c);
        }
      }
    }
  }
}

Image RenderGrid() {
  constexpr int kCell = 32;  // pixels per grid unit across; a unit is 13 x 10 in the model
  constexpr int kCellY = kCell * 10 / 13;
  constexpr int kMargin = 24;
  Image image(kMargin * 2 + logo::kGridMaxX * kCell, kMargin * 2 + logo::kGridMaxY * kCellY);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.Set(x, y, {16, 16, 24});
  }
  auto px = [&](int gx) { return static_cast<double>(kMargin + gx * kCell); };
  auto py = [&](int gy) { return static_cast<double>(kMargin + gy * kCellY); };
  for (int gy = 0; gy <= logo::kGridMaxY; ++gy) {
    for (int gx = 0; gx <= logo::kGridMaxX; ++gx) {
      const bool origin = gx == 11 && gy == 11;
      ThickLine(image, px(gx), py(gy), px(gx), py(gy), origin ? 3.0 : 1.0,
                origin ? Rgb{255, 60, 60} : Rgb{90, 90, 110});
    }
  }
  for (const logo::LogoLine& line : logo::LogoDrawing()) {
    const bool slanted = line.x1 != line.x2 && line.y1 != line.y2;
    ThickLine(image, px(line.x1), py(line.y1), px(line.x2), py(line.y2), 1.6,
              slanted ? Rgb{255, 200, 80} : Rgb{120, 200, 255});
  }
  return image;
}

// Trail colours 0..5 as the palette holds them (6-bit components scaled to 8 bits).
constexpr std::array<std::array<int, 3>, 6> kTrailPalette = {
    {{0, 0, 0}, {19, 30, 63}, {0, 0, 37}, {0, 0, 29}, {0, 0, 21}, {0, 0, 0}}};

Rgb TrailColour(uint8_t index) {
  const auto& p = kTrailPalette[index];
  return {static_cast<uint8_t>(p[0] * 255 / 63), static_cast<uint8_t>(p[1] * 255 / 63),
          static_cast<uint8_t>(p[2] * 255 / 63)};
}

Image RenderFrame(const std::vector<uint8_t>& frame) {
  constexpr int kScale = 3;
  constexpr int kWidth = 320 * kScale;
  constexpr int kHeight = kWidth * 3 / 4;  // the picture fills a 4:3 screen
  Image image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const int sy = y * 200 / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t index = frame[static_cast<size_t>(sy * 320 + x / kScale)];
      image.Set(x, y, index < kTrailPalette.size() ? TrailColour(index) : Rgb{255, 0, 255});
    }
  }
  return image;
}

// Draws frames 1 to `last` of the logo alone; `keep` sees each finished frame.
template <typename Keep>
void DrawFrames(int last, Keep keep) {
  std::vector<uint8_t> frame_buffer(64001);
  logo::Logo logo;
  logo.BuildTables();
  logo.ScaleLogo();
  logo.PrimeTrail();
  for (int n = 1; n <= last; ++n) {
    std::fill(frame_buffer.begin(), frame_buffer.end() - 1, uint8_t{0});
    logo.DrawLogo(frame_buffer.data());
    keep(n, frame_buffer);
  }
}

// A frame where the logo has come down and faces the viewer nearly square on.
constexpr int kIconFrame = 425;

// The icon: the logo's bounding box on the 4:3 screen (pixels 1.2 times as tall as wide), fitted
// into a square with a margin. Each icon pixel shows the newest trail colour found under it, so
// that the one-pixel lines stay visible at 16 x 16; corners are rounded off through alpha. The
// darkest trail poses vanish on the dark square and are left out; small icons show the newest
// pose alone.
Image RenderIcon(std::vector<uint8_t> frame, int size) {
  const uint8_t oldest_shown = size <= 32 ? 1 : 3;
  for (uint8_t& index : frame) {
    if (index > oldest_shown) index = 0;
  }
  int left = 320, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (frame[static_cast<size_t>(y * 320 + x)] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  Image icon(size, size);
  const Rgb background{8, 8, 20};
  const double margin = size / 10.0;
  const double box_width = right - left + 1;
  const double box_height = (bottom - top + 1) * 1.2;
  const double scale = (size - 2 * margin) / std::max(box_width, box_height);
  const double origin_x = (size - box_width * scale) / 2;
  const double origin_y = (size - box_height * scale) / 2;
  const double corner = size / 6.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The screen pixels under this icon pixel.
      const int sx0 = left + static_cast<int>(std::floor((x - origin_x) / scale));
      const int sx1 = left + static_cast<int>(std::ceil((x + 1 - origin_x) / scale)) - 1;
      const int sy0 = top + static_cast<int>(std::floor((y - origin_y) / scale / 1.2));
      const int sy1 = top + static_cast<int>(std::ceil((y + 1 - origin_y) / scale / 1.2)) - 1;
      uint8_t newest = 0;
      for (int sy = std::max(sy0, top); sy <= std::min(sy1, bottom); ++sy) {
        for (int sx = std::max(sx0, left); sx <= std::min(sx1, right); ++sx) {
          const uint8_t index = frame[static_cast<size_t>(sy * 320 + sx)];
          if (index != 0 && (newest == 0 || index < newest)) newest = index;
        }
      }
      icon.Set(x, y, newest == 0 ? background : TrailColour(newest));
      // Rounded corners: the distance past the corner circle, anti-aliased over one pixel.
      const double cx = std::clamp(x + 0.5, corner, size - corner);
      const double cy = std::clamp(y + 0.5, corner, size - corner);
      const double outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - corner;
      icon.SetAlpha(x, y,
                    static_cast<uint8_t>(std::lround(255 * std::clamp(0.5 - outside, 0.0, 1.0))));
    }
  }
  return icon;
}

int RenderIconFile(int argc, char** argv) {
  const int size = argc > 2 ? std::atoi(argv[2]) : 0;
  const int frame_number = argc > 4 ? std::atoi(argv[4]) : kIconFrame;
  if (argc < 4 || size < 8 || size > 1024 || frame_number < 1) {
    std::fprintf(stderr, "usage: render_logo --icon SIZE FILE.png [frame]\n");
    return 2;
  }
  bool ok = false;
  DrawFrames(frame_number, [&](int n, const std::vector<uint8_t>& frame) {
    if (n == frame_number) ok = RenderIcon(frame, size).WritePng(argv[3]);
  });
  if (!ok) std::fprintf(stderr, "render_logo: could not write %s\n", argv[3]);
  return ok ? 0 : 1;
}

// The icon as the definition of app::WindowIconRgba.
int RenderIconSource(int argc, char** argv) {
  const int size = argc > 2 ? std::atoi(argv[2]) : 0;
  if (argc != 4 || size < 8 || size > 1024) {
    std::fprintf(stderr, "usage: render_logo --icon-source SIZE FILE.cpp\n");
    return 2;
  }
  std::vector<uint8_t> rgba;
  DrawFrames(kIconFrame, [&](int n, const std::vector<uint8_t>& frame) {
    if (n == kIconFrame) rgba = RenderIcon(frame, size).Rgba();
  });
  std::string text =
      "// Made by render_logo --icon-source: the window's icon, rows top first, RGBA.\n"
      "#include \"app/window_icon.h\"\n\nnamespace app {\n\n"
      "static_assert(kWindowIconSize == " +
      std::to_string(size) +
      ");\n"
      "const std::array<uint8_t, kWindowIconBytes> WindowIconRgba = {";
  for (size_t i = 0; i < rgba.size(); ++i) {
    text += (i % 16 == 0 ? "\n    " : " ") + std::to_string(rgba[i]) + ",";
  }
  text += "\n};\n\n}  // namespace app\n";
  std::string error;
  const bool ok = host::WriteFile(argv[3], {text.begin(), text.end()}, &error);
  if (!ok) std::fprintf(stderr, "render_logo: %s\n", error.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--icon") return RenderIconFile(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--icon-source") return RenderIconSource(argc, argv);
  std::string folder = argc > 1 ? argv[1] : "/tmp";
  std::vector<int> frames;
  for (int i = 2; i < argc; ++i) frames.push_back(std::atoi(argv[i]));
  if (frames.empty()) frames = {1, 200, 301, 330, 400};

  bool ok = RenderGrid().WritePng(folder + "/logo_grid.png");

  const int last = *std::max_element(frames.begin(), frames.end());
  DrawFrames(last, [&](int n, const std::vector<uint8_t>& frame) {
    if (std::find(frames.begin(), frames.end(), n) != frames.end()) {
      const Image image = RenderFrame(frame);
      ok = image.WritePng(folder + "/logo_frame_" + std::to_string(n) + ".png") && ok;
      if (n == frames.back()) ok = image.WritePng(folder + "/logo_frame.png") && ok;
    }
  });
  if (!ok) std::fprintf(stderr, "render_logo: could not write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
