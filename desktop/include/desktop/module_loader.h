// Loading a module of the application (the window, the document readers)
// from beside the running executable, so a build tree and an installed copy
// each find their own.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The folder of the running executable (links resolved) joined with `file`.
std::string module_beside_executable(std::string_view file);

// Loads the module at `path` and gives the address of its `entry`; the
// failure's text names the module as `what` ("window module") and the file.
// A loaded module stays for the life of the process.
Result<void*, std::string> open_module(const std::string& path, std::string_view what,
                                       const char* entry);

}  // namespace wiki
