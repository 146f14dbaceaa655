#include "desktop/shell/window_placement.h"

#include <algorithm>
#include <limits>

namespace wiki::shell {
namespace {

constexpr int64_t kAboveCentre = 48;

// Half the room left on the monitor, rounded toward zero; none when the
// window is the larger.
int64_t half_room(int monitor, int window) {
  const int64_t half = (static_cast<int64_t>(monitor) - static_cast<int64_t>(window)) / 2;
  return std::max<int64_t>(half, 0);
}

int32_t clamp_to_i32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

WindowPosition main_window_position(const PixelRect& monitor, const PixelRect& window) {
  const int64_t x = monitor.x + half_room(monitor.width, window.width);
  const int64_t y = std::max<int64_t>(
      monitor.y + half_room(monitor.height, window.height) - kAboveCentre, monitor.y);
  return {clamp_to_i32(x), clamp_to_i32(y)};
}

}  // namespace wiki::shell
