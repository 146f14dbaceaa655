// The log targets the engine logs under besides its default logger. A
// process that sets up logging registers a logger for each of them; lines
// under a target without one go to the default logger.
#pragma once

#include <array>
#include <string_view>

namespace wiki {

inline constexpr std::string_view kIngestLogTarget = "tavo_ai_core_wiki::index::ingest";

inline constexpr std::array<std::string_view, 1> kEngineLogTargets = {kIngestLogTarget};

}  // namespace wiki
