// Turning the model's cleaned ingest plan into workflow operations: one
// write-block step for the source page entry, then one per concept that
// seeds a new concept page or adds to one the model was shown. Nothing is
// written to the wiki here; the steps run when the plan is applied.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/ingest_context.h"
#include "wiki_engine/records/llm_replies.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The model name of the desktop's built-in fallback provider; its plans
// get their own summary and warning.
inline constexpr std::string_view kLocalFallbackModel = "local-fallback";

// The id of the context's concept page that the concept's existing_page
// names (".md" added when missing); none for any other page.
std::optional<std::string> resolve_existing_page(const LlmIngestConcept& concept_,
                                                 const std::vector<PageSummary>& concept_pages);

// "- {text} ({locator}[, confidence 0.85])" per claim, joined by "\n".
std::string render_claims(const std::vector<LlmIngestClaim>& claims);

// "[[concepts/x]]" per concept, joined by ", ".
std::string render_related_concepts(const std::vector<LlmIngestConcept>& concepts,
                                    const std::vector<PageSummary>& concept_pages);

// `source_page` is the imported page the plan is about. Fails with a
// message when a page path is refused or a title from the model would be
// written as link syntax.
Result<WikiWorkflowPlan, std::string> plan_from_llm_ingest(
    std::string_view source_page, const LlmIngestPlan& plan, const IngestContext& context,
    const std::optional<std::string>& agent_session_id, const std::optional<std::string>& model_id);

}  // namespace wiki
