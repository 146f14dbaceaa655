// Finding and loading the window module. It is looked for beside the running
// executable, so a build tree and an installed copy each find their own.
#pragma once

#include <string>

#include "desktop/shell/window_module.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The folder of the running executable (links resolved) joined with the
// module's file name.
std::string window_module_path();

// Loads the module at `path` and gives its table; the failure's text names
// the file. A loaded module stays for the life of the process: GTK cannot be
// unloaded.
Result<const shell::WindowModule*, std::string> load_window_module(const std::string& path);

}  // namespace wiki
