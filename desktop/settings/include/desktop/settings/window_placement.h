// Where the main window goes on its monitor, in physical pixels: centred
// horizontally, 48 pixels above the vertical centre, never left of or above
// the monitor's edges.
#pragma once

#include <cstdint>

namespace wiki {

struct MonitorArea {
  int32_t left = 0;
  int32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The window's outer size, frame included.
struct WindowSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct WindowPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPosition&) const = default;
};

WindowPosition main_window_position(const MonitorArea& monitor, const WindowSize& window);

}  // namespace wiki
