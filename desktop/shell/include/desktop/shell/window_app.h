// The desktop window: a GTK window holding a WebKit view of the embedded
// front end, the three schemes behind it and the built-in commands. The
// functions are defined in the window module (desktop_window); the
// application reaches them through its table (window_module.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/shell/asset_scope.h"
#include "desktop/shell/call.h"
#include "desktop/shell/window_placement.h"

namespace wiki::shell {

// The running window, for the application's setup hook. Every method must be
// called on the main thread (use post_to_main from elsewhere); once the
// window is closed they do nothing and give nothing. Pixels are physical.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual bool alive() const = 0;
  // The monitor the window is on.
  virtual std::optional<PixelRect> current_monitor() const = 0;
  // Width and height of the window, frame included (x and y are its position).
  virtual std::optional<PixelRect> outer_bounds() const = 0;
  virtual void move_to(int x, int y) = 0;
  virtual void close() = 0;
};

// Runs `job` on the main loop's thread once `delay` has passed; callable from
// any thread.
void post_to_main(std::function<void()> job,
                  std::chrono::milliseconds delay = std::chrono::milliseconds(0));

struct ShellConfig {
  Dispatcher dispatcher;
  AssetLookup assets;
  // Defaults to the system's folders (base_folders_from_system()).
  std::optional<BaseFolders> base_folders;
  // 256 x 256 RGBA, row by row; empty for none.
  std::vector<std::uint8_t> icon_rgba;
  // Called once on the main thread when the window `main` is shown and its
  // page is loading.
  std::function<void(std::shared_ptr<WindowHandle>)> on_window_ready;
};

// This user's folders: $HOME, $XDG_CONFIG_HOME/<application id>,
// $XDG_DATA_HOME, the temporary folder and the XDG user folders.
BaseFolders base_folders_from_system();

// Opens the window and runs the main loop until the window closes. Gives 0
// then, or 1 when there is no display to open it on.
int run_window_app(const ShellConfig& config);

}  // namespace wiki::shell
