// The HTTP server of `diduraziv serve` is a module of its own, loaded when
// the channel is served: cpp-httplib stands on OpenSSL and brotli, which a
// `call` would otherwise map at every start.
#pragma once

#include <string>

#include "desktop/channel/dispatcher.h"
#include "desktop/faces/cli.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct ServeModule {
  // As serve_channel (headless.h), its stop signals already installed.
  int (*serve_channel)(const ServeMode& mode, Dispatcher& dispatcher);
};

// The name the application looks the module's entry up by.
inline constexpr const char* kServeModuleEntry = "diduraziv_serve_module";

// The module beside the running executable.
std::string serve_module_path();

// Loads the module at `path` and gives its table; the failure's text names
// the file.
Result<const ServeModule*, std::string> load_serve_module(const std::string& path);

}  // namespace wiki

// The module's only exported symbol; the table lives as long as the module.
extern "C" const wiki::ServeModule* diduraziv_serve_module();
