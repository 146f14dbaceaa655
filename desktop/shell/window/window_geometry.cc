/*
 * Converts between GTK's logical coordinates and physical pixels by multiplying or dividing by a
 * scale factor; at factor 2, a window of 800 by 600 is reported as 1600 by 1200.
 */
#include "window_geometry.h"

namespace wiki::shell {

PixelRect monitor_rect(GdkMonitor* monitor) {
  GdkRectangle g;
  gdk_monitor_get_geometry(monitor, &g);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return {g.x * scale, g.y * scale, g.width * scale, g.height * scale};
}

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr) return nullptr;
  return gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window)), gdk);
}

PixelRect window_rect(GtkWindow* window) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  PixelRect r;
  gtk_window_get_position(window, &r.x, &r.y);
  gtk_window_get_size(window, &r.width, &r.height);
  return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

void move_window_to(GtkWindow* window, int x, int y) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  // Integer division drops the remainder: at factor 2, x = 101 moves to logical 50, which
  // window_rect reports as 100.
  gtk_window_move(window, x / scale, y / scale);
}

}  // namespace wiki::shell
