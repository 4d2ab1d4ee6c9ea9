// Draws the 320x200 picture into the window: 4:3, centred, black bars, sharp.
//   host::PictureView view;
//   if (!view.Create(window, error)) ...;
//   view.Show(argb);     // a new picture (0xFFRRGGBB, 320x200): drawn and presented
//   view.Redraw();       // the same picture again, e.g. after the window changed size
// With a GPU: nearest-neighbour into a texture of whole multiples of the picture at least as
// large as the view, then a linear reduction into the view, presented in step with the
// monitor where the driver allows. Without one (no accelerated renderer, or an OpenGL that is
// itself software, as Mesa's llvmpipe in a virtual machine or a virtual X server): the same
// look computed by Scaler straight into the window's shared-memory image, which costs a
// fraction of any renderer's passes.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "host/common/scaler.h"
#include "host/sdl/view_geometry.h"

namespace host {

class PictureView {
 public:
  PictureView() = default;
  ~PictureView() { Destroy(); }
  PictureView(const PictureView&) = delete;
  PictureView& operator=(const PictureView&) = delete;

  bool Create(SDL_Window* window, std::string& error);
  void Destroy();

  void Show(const uint32_t* argb);
  void Redraw();
  // Black, until the next picture.
  void Blank();
  // After the renderer lost its textures' contents (device or target reset).
  void Reset();

  // The renderer's name, or "window surface" for the CPU path.
  const std::string& renderer_name() const { return renderer_name_; }
  bool vsync() const { return vsync_; }

 private:
  void DrawGpu();
  void DrawCpu();

  SDL_Window* window_ = nullptr;
  bool has_picture_ = false;
  bool vsync_ = false;
  std::string renderer_name_;

  // GPU path.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // null when the renderer cannot draw into textures
  Prescale prescale_;
  bool targets_ = false;
  int max_texture_ = 0;

  // CPU path.
  std::optional<Scaler> scaler_;   // for the window surface's size
  std::vector<uint32_t> last_;     // the picture, for redraws
  std::vector<uint32_t> staging_;  // for a window image that is not 32-bit xRGB
};

}  // namespace host
