#include "host/sdl/picture_view.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "host/sdl/frame_history.h"
#include "host/sdl/x11.h"

namespace host {

namespace {

// An OpenGL renderer that is itself software (Mesa's llvmpipe on a machine without a GPU, or
// in a virtual X server) costs several times the CPU of SDL's own software renderer, which
// draws once into the window's shared-memory image.
bool SoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

}  // namespace

bool PictureView::Create(SDL_Window* window, Look look, std::string& error) {
  Destroy();
  window_ = window;
  look_ = look;
  painter_ = SurfacePainter(look);
  surface_ = nullptr;
  const char* asked = std::getenv("SDL_RENDER_DRIVER");
  const bool choose = asked == nullptr || *asked == '\0';
  // An X server through which no GPU can draw (Xvfb, a remote display) gives OpenGL only in
  // software, and creating it costs 100 to 250 ms of start-up (libGL, the software rasteriser
  // and its compiler are loaded) only to be dropped, so the window's own image is chosen at once.
  // Presenting waits for the monitor's refresh where it can, on the window's thread only: the
  // machine never waits for it.
  if (!choose || !x11::WithoutGpu(window)) {
    renderer_ =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  }
  if (renderer_ != nullptr && choose && SoftwareOpenGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }

  if (renderer_ == nullptr) {
    // The window's own image: under X, in shared memory with the server, not an OpenGL texture
    // behind SDL's back. Other video drivers (Wayland) have no image of their own; SDL keeps one
    // in a texture of a renderer it chooses, which is one upload of the changed rows a frame.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) {
      error = SDL_GetError();
      return false;
    }
    renderer_name_ = "window surface";
    vsync_ = false;
    surface_ = nullptr;
    return true;
  }

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  renderer_name_ = info.name != nullptr ? info.name : "";
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kPictureWidth, kPictureHeight);
  if (picture_ == nullptr) {
    error = SDL_GetError();
    Destroy();
    return false;
  }
  SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  return true;
}

void PictureView::Destroy() {
  if (second_ != nullptr) SDL_DestroyTexture(second_);
  second_ = nullptr;
  second_weight_ = 0;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  prescaled_ = nullptr;
  picture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  has_picture_ = false;
}

void PictureView::Fill(SDL_Texture* texture, const Picture& picture) {
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &texels, &pitch) != 0) return;
  const std::array<uint32_t, 256> colours = pc::Vga::ToArgbPalette(picture.dac);
  for (int y = 0; y < kPictureHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) +
                                            static_cast<ptrdiff_t>(y) * pitch);
    const uint8_t* in = picture.pixels.data() + static_cast<ptrdiff_t>(y) * kPictureWidth;
    for (int x = 0; x < kPictureWidth; ++x) row[x] = colours[in[x]];
  }
  SDL_UnlockTexture(texture);
}

void PictureView::Show(const Picture& picture) {
  if (window_ == nullptr) return;
  has_picture_ = true;
  second_weight_ = 0;
  if (renderer_ == nullptr) {
    DrawCpu(&picture);
    return;
  }
  Fill(picture_, picture);
  DrawGpu();
}

void PictureView::ShowMix(const Frame& first, const Frame& second, uint32_t weight) {
  if (window_ == nullptr) return;
  if (weight == 0) {
    Show(first);
    return;
  }
  has_picture_ = true;
  if (renderer_ == nullptr) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    mixed_.resize(kPicturePixels);
    MixPictures(first, second, weight, mixed_.data());
    // The painter draws the mixed picture over the whole view; DrawCpu's own path would compare
    // colour indexes, which a mix does not have.
    if (surface != surface_ || painter_.width() != surface->w || painter_.height() != surface->h) {
      painter_.Resize(surface->w, surface->h);
      surface_ = surface;
    }
    const Uint32 format = surface->format->format;
    const bool direct = (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                        surface->pitch % 4 == 0;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto pitch = static_cast<size_t>(surface->pitch / 4);
    uint32_t* image = static_cast<uint32_t*>(surface->pixels);
    if (!direct) {
      pitch = static_cast<size_t>(surface->w);
      staging_.resize(pitch * static_cast<size_t>(surface->h));
      image = staging_.data();
    }
    painter_.PaintColours(mixed_.data(), image, pitch);
    if (!direct) {
      SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, staging_.data(),
                        static_cast<int>(pitch * 4), format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (second_ == nullptr) {
    second_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kPictureWidth, kPictureHeight);
    if (second_ == nullptr) {
      Show(first);  // no mixing on this renderer: whole frames
      return;
    }
    SDL_SetTextureBlendMode(second_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(second_, SDL_ScaleModeNearest);
  }
  Fill(picture_, first);
  Fill(second_, second);
  second_weight_ = weight;
  DrawGpu();
}

void PictureView::Redraw() {
  if (window_ == nullptr) return;
  if (renderer_ != nullptr) {
    DrawGpu();
  } else {
    DrawCpu(nullptr);
  }
}

void PictureView::Blank() {
  has_picture_ = false;
  Redraw();
}

void PictureView::Reset() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  Redraw();
}

SDL_Texture* PictureView::Prescaled(const ViewRect& view) {
  const Prescale k = PrescaleFor(view.width, view.height, max_texture_);
  if (prescaled_ == nullptr || !(k == prescale_)) {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   kPictureWidth * k.x, kPictureHeight * k.y);
    prescale_ = k;
    if (prescaled_ != nullptr) {
      SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
  }
  if (prescaled_ == nullptr || SDL_SetRenderTarget(renderer_, prescaled_) != 0) return picture_;
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  DrawSecond(nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  return prescaled_;
}

void PictureView::DrawGpu() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const ViewRect view = AspectFit(width, height);
  SDL_Texture* source = picture_;
  switch (look_) {
    case Look::kSharp:
      // Nearest-neighbour into whole multiples of the picture, then a linear reduction.
      if (has_picture_ && targets_ && view.width > 0) source = Prescaled(view);
      break;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (has_picture_) {
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    SDL_RenderCopy(renderer_, source, nullptr, &target);
    if (source == picture_) DrawSecond(&target);
  }
  SDL_RenderPresent(renderer_);
}

void PictureView::DrawSecond(const SDL_Rect* target) {
  if (second_ == nullptr || second_weight_ == 0) return;
  // The renderer mixes by the texture's opacity: 255 is all of it.
  SDL_SetTextureAlphaMod(second_, static_cast<Uint8>(std::min<uint32_t>(second_weight_, 255)));
  SDL_RenderCopy(renderer_, second_, nullptr, target);
}

void PictureView::DrawCpu(const Picture* picture) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr) return;
  if (surface->w <= 0 || surface->h <= 0) return;
  if (surface != surface_ || painter_.width() != surface->w || painter_.height() != surface->h) {
    painter_.Resize(surface->w, surface->h);
    surface_ = surface;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const Uint32 format = surface->format->format;
  rects_.clear();
  if (!has_picture_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    painter_.Invalidate();
    rects_.push_back({0, 0, surface->w, surface->h});
  } else {
    const bool direct = (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                        surface->pitch % 4 == 0;
    uint32_t* image = static_cast<uint32_t*>(surface->pixels);
    auto pitch = static_cast<size_t>(surface->pitch / 4);
    if (!direct) {
      pitch = static_cast<size_t>(surface->w);
      staging_.resize(pitch * static_cast<size_t>(surface->h));
      image = staging_.data();
    }
    const std::vector<ViewRect>& changed = picture != nullptr
                                               ? painter_.Paint(*picture, image, pitch)
                                               : painter_.Repaint(image, pitch);
    for (const ViewRect& r : changed) {
      if (!direct) {
        const int bytes = surface->format->BytesPerPixel;
        SDL_ConvertPixels(
            r.width, r.height, SDL_PIXELFORMAT_ARGB8888,
            &staging_[static_cast<size_t>(r.y) * pitch + static_cast<size_t>(r.x)],
            static_cast<int>(pitch * 4), format,
            static_cast<uint8_t*>(surface->pixels) + r.y * surface->pitch + r.x * bytes,
            surface->pitch);
      }
      rects_.push_back({r.x, r.y, r.width, r.height});
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // Only what changed goes to the display; an unchanged picture costs it nothing.
  if (!rects_.empty())
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

}  // namespace host
