// The provider's answer when no chat-completions service is configured:
// deterministic, offline and never failing, in exactly the JSON shape the
// engine asks the model for, so every planning flow keeps working without
// a network. Only the request's kind and user prompt are looked at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/json/value.h"
#include "wiki_engine/llm/provider.h"

namespace wiki {

// Ingest: concept seeds from a fixed keyword table over the imported
// Markdown (the text after "Imported Markdown:", else the whole prompt);
// maintenance: one manual review recommendation; any other kind: a fixed
// answer with a warning. Id "standalone-local-fallback", model
// "local-fallback".
LlmCompletion local_fallback_completion(LlmTaskKind kind, std::string_view user_prompt);

// The first non-blank line of `text` that contains one of the lower-case
// `keywords` once lower-cased, trimmed but otherwise as written; empty
// when no line does.
std::string find_evidence_line(std::string_view text,
                               const std::vector<std::string_view>& keywords);

// One concept of the fallback's ingest plan, with one claim.
JsonValue concept_seed(std::string_view title, std::string_view summary, std::string_view claim,
                       std::string_view tag, float confidence);

}  // namespace wiki
