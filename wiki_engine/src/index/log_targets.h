// Log targets of the index module. A logger registered under a target
// receives its messages; without one they go to the default logger.
#pragma once

namespace wiki {

inline constexpr char kIngestLogTarget[] = "tavo_ai_core_wiki::index::ingest";

}  // namespace wiki
