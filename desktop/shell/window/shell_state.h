// What the window's handlers share while the window lives. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/shell/asset_scope.h"
#include "desktop/shell/window_app.h"

namespace wiki::shell {

struct ShellState {
  ShellState(const ShellConfig& c, const BaseFolders& folders) : config(c), scope(folders) {}

  const ShellConfig& config;
  AssetScope scope;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;

  // The last mouse press on the page: a window move starts from it.
  struct Press {
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = GDK_CURRENT_TIME;
  } last_press;

  // The page being asked whether the window may close (window_close.h):
  // both set while the question is open, both clear otherwise.
  GCancellable* close_question = nullptr;
  guint close_timer = 0;
};

}  // namespace wiki::shell
