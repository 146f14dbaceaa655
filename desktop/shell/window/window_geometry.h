// The window's and monitors' rectangles in physical pixels: GTK 3 speaks in
// logical ones, scaled by each monitor's factor.
#pragma once

#include <gtk/gtk.h>

#include "desktop/shell/window_app.h"

namespace wiki::shell {

PixelRect monitor_rect(GdkMonitor* monitor);
// The monitor under the window; nullptr before the window is realised.
GdkMonitor* monitor_of(GtkWindow* window);
// Position and size of the window as its page sees it (frame included; the
// shadow, drawn outside, is not).
PixelRect window_rect(GtkWindow* window);
void move_window_to(GtkWindow* window, int x, int y);

}  // namespace wiki::shell
