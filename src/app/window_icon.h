// The window's icon: the same picture of the logo as the installed icons, drawn at build time
// by the logo's own renderer (render_logo --icon-source).
//   window.set_icon(app::WindowIconRgba.data(), app::kWindowIconSize);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

inline constexpr int kWindowIconSize = 64;
inline constexpr size_t kWindowIconBytes = size_t{kWindowIconSize} * kWindowIconSize * 4;
extern const std::array<uint8_t, kWindowIconBytes> WindowIconRgba;

}  // namespace app
