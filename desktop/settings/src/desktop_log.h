// Warnings of the desktop shell, under its own log target.
#pragma once

#include <string_view>

namespace wiki {

void log_desktop_warning(std::string_view message);

}  // namespace wiki
