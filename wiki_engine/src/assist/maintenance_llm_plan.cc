#include "assist/maintenance_llm_plan.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr float kRewriteConfidence = 0.8f;

enum class SuggestionKind { kPage, kTag, kBlock };

struct Suggestion {
  std::string target;  // without surrounding link brackets
  SuggestionKind kind;
};

// Link, embed, block-reference and alias syntax, and control characters,
// would let a suggestion write more than one plain target into a page.
bool holds_syntax(std::string_view text) {
  for (std::string_view marker : {"[[", "]]", "((", "))", "|"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

std::string_view without_brackets(std::string_view text) {
  while (text.starts_with("[[")) text.remove_prefix(2);
  while (text.ends_with("]]")) text.remove_suffix(2);
  return trim_unicode(text);
}

bool names_shown_page(std::string_view target, const MaintenanceContext& context) {
  std::string page(target.substr(0, target.find('#')));
  if (!page.ends_with(".md")) page += ".md";
  return std::any_of(context.pages.begin(), context.pages.end(),
                     [&](const PageSummary& shown) { return shown.id == page; });
}

// The suggestion as something the model was shown, or none.
std::optional<Suggestion> accepted_suggestion(const std::optional<std::string>& suggested,
                                              const MaintenanceContext& context) {
  if (!suggested) return std::nullopt;
  const std::string_view target = without_brackets(*suggested);
  if (target.empty() || holds_syntax(target)) return std::nullopt;
  if (names_shown_page(target, context))
    return Suggestion{std::string(target), SuggestionKind::kPage};
  if (std::find(context.tags.begin(), context.tags.end(), target) != context.tags.end()) {
    return Suggestion{std::string(target), SuggestionKind::kTag};
  }
  for (const DuplicateAnchor& duplicate : shown_duplicate_anchors(context)) {
    if (duplicate.id == target) return Suggestion{std::string(target), SuggestionKind::kBlock};
  }
  return std::nullopt;
}

// Whether the model was shown `target` as a finding of this issue type.
bool shown_as_finding(std::string_view issue_type, std::string_view target,
                      const MaintenanceContext& context) {
  if (issue_type == "dead_ref") {
    auto refs = shown_dead_refs(context);
    return std::any_of(refs.begin(), refs.end(),
                       [&](const DeadRef& ref) { return ref.target == target; });
  }
  if (issue_type == "ambiguous_link") {
    auto links = shown_ambiguous_links(context);
    return std::any_of(links.begin(), links.end(),
                       [&](const AmbiguousLink& link) { return link.target == target; });
  }
  return false;
}

std::optional<float> clamped(std::optional<float> confidence) {
  if (!confidence) return std::nullopt;
  return std::clamp(*confidence, 0.0f, 1.0f);
}

JsonValue text_or_null(const std::optional<std::string>& text) {
  return text ? JsonValue(*text) : JsonValue(nullptr);
}

JsonValue confidence_value(std::optional<float> confidence) {
  return confidence ? JsonValue(static_cast<double>(*confidence)) : JsonValue(nullptr);
}

std::string description(const LlmMaintenanceRecommendation& rec, bool suggestion_accepted) {
  std::vector<std::string> lines = {"Issue type: " + rec.issue_type};
  if (rec.source_page) {
    lines.push_back(rec.source_line
                        ? fmt::format("Source: {}:{}", *rec.source_page, *rec.source_line)
                        : "Source: " + *rec.source_page);
  }
  if (rec.target) lines.push_back("Current target: " + *rec.target);
  if (suggestion_accepted) lines.push_back("Suggested target: " + *rec.suggested_target);
  if (auto confidence = clamped(rec.confidence)) {
    lines.push_back(fmt::format("Confidence: {:.2f}", *confidence));
  }
  lines.push_back("Rationale: " + rec.rationale);
  return fmt::format("{}", fmt::join(lines, ". "));
}

struct ModelOrigin {
  const std::optional<std::string>& agent_session_id;
  const std::optional<std::string>& model_id;
};

WikiWorkflowOperation recommendation_step(size_t n, const LlmMaintenanceRecommendation& rec,
                                          const MaintenanceContext& context,
                                          const ModelOrigin& from_model) {
  const std::optional<Suggestion> suggestion = accepted_suggestion(rec.suggested_target, context);
  const std::string target(rec.target ? trim_unicode(*rec.target) : std::string_view());
  const std::optional<float> confidence = clamped(rec.confidence);
  // A tag is no place a reference can be rewritten to; it is left to the
  // user.
  const bool rewrite = (rec.issue_type == "dead_ref" || rec.issue_type == "ambiguous_link") &&
                       rec.confidence && *rec.confidence >= kRewriteConfidence && suggestion &&
                       suggestion->kind != SuggestionKind::kTag && !target.empty() &&
                       target != suggestion->target &&
                       shown_as_finding(rec.issue_type, target, context);

  WikiWorkflowOperation op;
  op.description = description(rec, suggestion.has_value());
  op.requires_confirmation = true;
  op.status = WikiWorkflowStepStatus::Pending;
  JsonValue payload = JsonValue::object();
  payload["issue_type"] = rec.issue_type;
  payload["source_page"] = text_or_null(rec.source_page);
  payload["source_line"] = rec.source_line ? JsonValue(*rec.source_line) : JsonValue(nullptr);
  payload["confidence"] = confidence_value(confidence);
  payload["agent_session_id"] = text_or_null(from_model.agent_session_id);
  payload["model_id"] = text_or_null(from_model.model_id);
  if (rewrite) {
    op.id = fmt::format("llm-rewrite-ref-{}", n);
    op.action = "rewrite-ref";
    op.title = fmt::format("Rewrite ref {} to {}", target, suggestion->target);
    payload["from"] = target;
    payload["to"] = suggestion->target;
  } else {
    op.id = fmt::format("llm-maintenance-{}", n);
    op.action = "manual";
    op.title = "Review " + rec.title;
    payload["target"] = text_or_null(rec.target);
    payload["suggested_target"] =
        suggestion ? JsonValue(*rec.suggested_target) : JsonValue(nullptr);
  }
  op.payload = std::move(payload);
  return op;
}

size_t finding_count(const WikiHealthReport& h) {
  return h.dead_refs.size() + h.orphans.size() + h.duplicate_anchors.size() +
         h.ambiguous_links.size() + h.unanchored_pages.size() + h.flagged_blocks.size() +
         h.rejected_blocks.size();
}

}  // namespace

Result<WikiWorkflowPlan, std::string> plan_from_llm_maintenance(
    const WikiWorkflowPlan& current, const LlmMaintenancePlan& plan,
    const MaintenanceContext& context, const std::optional<std::string>& agent_session_id,
    const std::optional<std::string>& model_id) {
  WikiWorkflowPlan made;
  for (const WikiWorkflowOperation& op : current.operations) {
    if (op.action == "assign-anchors" || op.action == "fix-duplicate-anchor") {
      made.operations.push_back(op);
    }
  }
  const ModelOrigin from_model{agent_session_id, model_id};
  for (size_t i = 0; i < plan.recommendations.size(); ++i) {
    const LlmMaintenanceRecommendation& rec = plan.recommendations[i];
    if (rec.source_page && !rec.source_page->empty()) {
      if (WikiResult<void> valid = validate_page_path(*rec.source_page); !valid.ok()) {
        return failure(valid.error().display());
      }
    }
    made.operations.push_back(recommendation_step(i + 1, rec, context, from_model));
  }
  if (made.operations.empty()) {
    made.summary = "No LLM maintenance recommendations are needed.";
    made.warnings = {
        "LLM maintenance found no reviewable operations after checking the current index."};
  } else {
    made.summary = fmt::format(
        "LLM prepared {} maintenance operations from {} health findings. Review suggested fixes "
        "before applying.",
        made.operations.size(), finding_count(context.health));
    made.warnings = {
        "LLM maintenance may include confirmed rewrite-ref operations, but every operation still "
        "requires workflow approval before applying."};
  }
  return made;
}

}  // namespace wiki
