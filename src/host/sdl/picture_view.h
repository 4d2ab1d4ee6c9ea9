// Draws the 320x200 picture into the window: 4:3, centred, black bars, in its look.
//   host::PictureView view;
//   if (!view.Create(window, host::Look::kSharp, error)) ...;
//   view.Show(picture);      // a new picture: drawn, shown
//   view.Redraw();           // the same picture again, e.g. after the window changed size
// With a GPU: the picture through the DAC into a texture, nearest-neighbour into a texture of
// whole multiples of the picture at least as large as the view, then a linear reduction into
// the view, presented in step with the monitor where the driver allows. Without one (no
// accelerated renderer, or an OpenGL that is itself software, as Mesa's llvmpipe in a virtual
// machine or a virtual X server): the same look computed straight from the colour indexes into
// the window's image (see SurfacePainter; under X in shared memory with the server, elsewhere a
// texture of SDL's), only where the picture changed, and only those rows handed to the display;
// a fraction of any renderer's passes.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/common/look.h"
#include "host/common/picture.h"
#include "host/sdl/frame_mailbox.h"
#include "host/sdl/surface_painter.h"
#include "host/sdl/view_geometry.h"

namespace host {

class PictureView {
 public:
  PictureView() = default;
  ~PictureView() { Destroy(); }
  PictureView(const PictureView&) = delete;
  PictureView& operator=(const PictureView&) = delete;

  bool Create(SDL_Window* window, Look look, std::string& error);
  void Destroy();

  void Show(const Picture& picture);
  // Two pictures mixed, `weight` / 256 of the second (a refresh between two frames): on the GPU
  // the second drawn over the first at that opacity, on the CPU mixed and then scaled.
  void ShowMix(const Frame& first, const Frame& second, uint32_t weight);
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
  // The later picture of a mix over what was drawn (into the current target, or at `target`).
  void DrawSecond(const SDL_Rect* target);
  static void Fill(SDL_Texture* texture, const Picture& picture);
  // The picture in whole multiples at least as large as the view (nearest-neighbour), drawn
  // with linear filtering, the later picture of a mix over it; the picture itself where the
  // renderer cannot.
  SDL_Texture* Prescaled(const ViewRect& view);
  // A new picture when one is given, else the last one again over the whole window.
  void DrawCpu(const Picture* picture);

  SDL_Window* window_ = nullptr;
  Look look_ = Look::kSharp;
  bool has_picture_ = false;
  bool vsync_ = false;
  std::string renderer_name_;

  // GPU path.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* second_ = nullptr;     // the later picture of a mix, made at the first mix
  uint32_t second_weight_ = 0;        // its share in the last picture shown, of 256
  SDL_Texture* prescaled_ = nullptr;  // null when the renderer cannot draw into textures
  Prescale prescale_;
  bool targets_ = false;
  int max_texture_ = 0;

  // CPU path.
  SurfacePainter painter_;          // for the window surface's size
  SDL_Surface* surface_ = nullptr;  // the surface painter_ drew into
  std::vector<uint32_t> staging_;   // for a window image that is not 32-bit xRGB
  std::vector<SDL_Rect> rects_;
  std::vector<uint32_t> mixed_;  // two pictures mixed, 320x200
};

}  // namespace host
