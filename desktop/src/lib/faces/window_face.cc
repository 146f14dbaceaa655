#include "desktop/faces/window_face.h"

#include <chrono>
#include <memory>
#include <optional>

#include "desktop/channel/embedded_assets.h"
#include "desktop/faces/call_arguments.h"
#include "desktop/modules/window_module_loader.h"
#include "desktop/runtime/process_stop.h"
#include "desktop/runtime/setup_hook.h"
#include "desktop/shell/window_app.h"

namespace wiki {
namespace {

// Hands one page call to the dispatcher and turns its reply into the shell's.
void dispatch_window_call(Dispatcher& dispatcher, shell::Call call) {
  Result<CallPayload, std::string> payload = parse_call_arguments(call.args_json);
  if (!payload.ok()) {
    call.reply(shell::CallReply::error(payload.error()));
    return;
  }
  answer_call(dispatcher, CommandCall{std::move(call.command), std::move(*payload),
                                      [reply = std::move(call.reply)](CommandReply r) {
                                        reply(r.ok() ? shell::CallReply::result(std::move(*r))
                                                     : shell::CallReply::error(r.error()));
                                      }});
}

std::optional<shell::Asset> find_asset(std::string_view path) {
  const EmbeddedAsset* asset = find_embedded_asset(path);
  if (asset == nullptr) return std::nullopt;
  return shell::Asset{asset->brotli, std::string(asset_content_type(path)), true};
}

// Centres the main window on its monitor, 48 px above the middle.
void place_window(shell::WindowHandle& window) {
  std::optional<shell::PixelRect> monitor = window.current_monitor();
  std::optional<shell::PixelRect> bounds = window.outer_bounds();
  if (!monitor || !bounds) return;
  const shell::WindowPosition at = shell::main_window_position(*monitor, *bounds);
  window.move_to(at.x, at.y);
}

}  // namespace

int run_window_face(const WindowStart& start) {
  // Only now are GTK and WebKitGTK mapped: the headless faces never get here.
  Result<const shell::WindowModule*, std::string> loaded = load_window_module(window_module_path());
  if (!loaded.ok()) stop_process(loaded.error());
  const shell::WindowModule* module = *loaded;

  shell::ShellConfig config;
  Dispatcher* dispatcher = start.dispatcher;
  config.dispatcher = [dispatcher](shell::Call call) {
    dispatch_window_call(*dispatcher, std::move(call));
  };
  config.assets = find_asset;
  config.on_window_ready = [setup = start.setup,
                            module](std::shared_ptr<shell::WindowHandle> window) {
    // Placed now and again after 250 ms: some window managers move a new
    // window once more after mapping it. A refused move does nothing.
    auto place = [window, module] {
      place_window(*window);
      module->post_to_main([window] { place_window(*window); }, std::chrono::milliseconds(250));
    };
    if (Result<void, std::string> done = setup(place); !done.ok()) {
      stop_process(setup_failure_text(done.error()));
    }
  };
  return module->run_window_app(config);
}

}  // namespace wiki
