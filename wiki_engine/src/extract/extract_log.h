// The logger the document extractor writes through.
#pragma once

#include <memory>

#include <spdlog/spdlog.h>

namespace wiki {

inline constexpr char kExtractLogTarget[] = "tavo_ai_core_wiki::document_extractor";

// The logger registered under the extractor's target, else the default one.
inline std::shared_ptr<spdlog::logger> extract_logger() {
  auto log = spdlog::get(kExtractLogTarget);
  return log ? log : spdlog::default_logger();
}

}  // namespace wiki
