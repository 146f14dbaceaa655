// Reading a language model's reply: the first balanced JSON object of the
// free text, read into the flow's reply shape, every field cleaned, the
// lists cut to their limits and the minimum content checked. Each parse
// gives the cleaned record or one short message text, never anything else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/llm_replies.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The first group of braces that closes, from its "{" to its "}"
// inclusive. Double quotes toggle string state everywhere (also in the
// prose before the object), and braces inside strings do not count.
std::optional<std::string_view> extract_json_object(std::string_view text);

// Each text trimmed, empty ones dropped, at most `limit` kept.
std::vector<std::string> clean_text_list(const std::vector<std::string>& texts, size_t limit);

// Per-item cleaning of the lists of the plans; items that end up without
// their required content are dropped and do not count toward the limit.
std::vector<LlmIngestClaim> normalize_llm_claims(std::vector<LlmIngestClaim> claims, size_t limit);
std::vector<LlmIngestConcept> normalize_llm_concepts(std::vector<LlmIngestConcept> concepts,
                                                     size_t limit);
std::vector<LlmMaintenanceRecommendation> normalize_llm_recommendations(
    std::vector<LlmMaintenanceRecommendation> recommendations, size_t limit);

Result<LlmAskAnswer, std::string> parse_ask_answer(std::string_view reply);
Result<LlmIngestPlan, std::string> parse_ingest_plan(std::string_view reply);
Result<LlmMaintenancePlan, std::string> parse_maintenance_plan(std::string_view reply);

}  // namespace wiki
