// Rectangles of the screen in physical pixels, and where the main window goes
// on its monitor: centred horizontally, 48 pixels above the vertical centre,
// never left of or above the monitor's edges.
#pragma once

#include <cstdint>

namespace wiki::shell {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPosition&) const = default;
};

// `window` is the window's outer rectangle, frame included; only its size
// counts.
WindowPosition main_window_position(const PixelRect& monitor, const PixelRect& window);

}  // namespace wiki::shell
