// Placeholder until the local fallback provider is merged.
#pragma once

#include <string_view>

#include "wiki_engine/llm/provider.h"

namespace wiki {

LlmCompletion local_fallback_completion(LlmTaskKind kind, std::string_view user_prompt);

}  // namespace wiki
