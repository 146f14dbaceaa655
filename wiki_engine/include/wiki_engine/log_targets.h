// The log targets the engine logs under besides its default logger. A
// process that sets up logging registers a logger for each of them; lines
// under a target without one go to the default logger.
#pragma once

#include <array>
#include <string_view>

namespace wiki {

inline constexpr std::string_view kIngestLogTarget = "tavo_ai_core_wiki::index::ingest";

// The flows planned with the language model.
inline constexpr std::string_view kLlmWorkflowLogTarget = "tavo_ai_core_wiki::index::llm_workflow";

inline constexpr std::array<std::string_view, 2> kEngineLogTargets = {kIngestLogTarget,
                                                                      kLlmWorkflowLogTarget};

}  // namespace wiki
