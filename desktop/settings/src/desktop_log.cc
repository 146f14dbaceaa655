#include "desktop_log.h"

#include <spdlog/spdlog.h>

namespace wiki {

void log_desktop_warning(std::string_view message) {
  // Start-up registers the target's logger; before that the default one
  // carries the warning.
  if (auto logger = spdlog::get("diduraziv_desktop_lib")) {
    logger->warn("{}", message);
  } else {
    spdlog::warn("{}", message);
  }
}

}  // namespace wiki
