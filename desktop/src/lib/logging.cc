/*
 * Installs a default logger that writes to stderr and drops messages below warn.
 */
#include "desktop/logging.h"

#include <memory>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace wiki {

void init_headless_logging() {
  auto logger = spdlog::stderr_color_mt("diduraziv_desktop_lib");
  logger->set_level(spdlog::level::warn);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace wiki
