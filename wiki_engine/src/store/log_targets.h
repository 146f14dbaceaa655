// The loggers the index module writes through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "wiki_engine/log_targets.h"

namespace wiki {

// The logger registered under `target`, else the default logger.
inline std::shared_ptr<spdlog::logger> engine_logger(std::string_view target) {
  auto log = spdlog::get(std::string(target));
  return log ? log : spdlog::default_logger();
}

}  // namespace wiki
