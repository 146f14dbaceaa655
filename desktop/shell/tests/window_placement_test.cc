/*
 * Checks where the main window is placed on a monitor, with a table of plain rectangles, so no
 * display is needed.
 */
#include "desktop/shell/window_placement.h"

#include <gtest/gtest.h>

namespace wiki::shell {
namespace {

TEST(MainWindowPosition, SitsAboveCentreWithinTheMonitor) {
  struct Case {
    const char* what;
    PixelRect monitor;
    PixelRect window;
    WindowPosition expected;
  };
  // Half the free room is 360 across and 140 down for 1200 x 800 on 1920 x 1080; 48 less gives y =
  // 92. At half room 48 or below y stays at the monitor's top edge, and 49 gives 1. The monitor's
  // own position is added last: -1920 + 360 = -1560.
  const Case cases[] = {
      {"centred, 48 above", {0, 0, 1920, 1080}, {0, 0, 1200, 800}, {360, 92}},
      {"odd room rounds toward zero", {0, 0, 1921, 1081}, {0, 0, 1200, 800}, {360, 92}},
      {"offset monitor", {1920, 100, 2560, 1440}, {0, 0, 1280, 800}, {2560, 372}},
      {"wider than the monitor", {0, 0, 1280, 1024}, {0, 0, 1600, 600}, {0, 164}},
      {"taller than the monitor", {0, 0, 1920, 1080}, {0, 0, 800, 1200}, {560, 0}},
      {"half room below 48", {0, 0, 1920, 1080}, {0, 0, 800, 1000}, {560, 0}},
      {"half room exactly 48", {0, 0, 1920, 1080}, {0, 0, 800, 984}, {560, 0}},
      {"half room 49", {0, 0, 1920, 1080}, {0, 0, 800, 982}, {560, 1}},
      {"negative monitor position", {-1920, -1080, 1920, 1080}, {0, 0, 1200, 800}, {-1560, -988}},
      {"negative, window too big", {-1280, -200, 1280, 720}, {0, 0, 1600, 900}, {-1280, -200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_window_position(c.monitor, c.window), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace wiki::shell
