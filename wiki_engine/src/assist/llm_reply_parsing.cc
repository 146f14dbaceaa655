#include "assist/llm_reply_parsing.h"

#include <algorithm>
#include <utility>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr size_t kMaxCitationIds = 20;
constexpr size_t kMaxAnswerWarnings = 10;
constexpr size_t kMaxConcepts = 8;
constexpr size_t kMaxClaims = 8;
constexpr size_t kMaxRecommendations = 40;
constexpr std::string_view kNoObject = "no JSON object found";

std::string trimmed(std::string_view text) { return std::string(trim_unicode(text)); }

void lower_ascii_in_place(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void slashes_forward(std::string& text) { std::replace(text.begin(), text.end(), '\\', '/'); }

// A model's way of saying "nothing": the empty text or the word null.
std::optional<std::string> none_when_blank_or_null(std::string text) {
  if (text.empty() || text == "null") return std::nullopt;
  return text;
}

// Trimmed; backslashes turned into "/" where the text names a page.
std::optional<std::string> clean_optional_path(const std::optional<std::string>& text,
                                               bool forward_slashes) {
  if (!text) return std::nullopt;
  std::string out = trimmed(*text);
  if (forward_slashes) slashes_forward(out);
  return none_when_blank_or_null(std::move(out));
}

// Trimmed and ASCII-lower-cased; an empty action stays an empty action.
std::optional<std::string> clean_action(const std::optional<std::string>& action) {
  if (!action) return std::nullopt;
  std::string out = trimmed(*action);
  lower_ascii_in_place(out);
  return out;
}

template <typename T>
Result<T, std::string> read_first_object(std::string_view reply,
                                         Result<T, std::string> (*read)(std::string_view text)) {
  const std::optional<std::string_view> object = extract_json_object(reply);
  if (!object) return failure(std::string(kNoObject));
  return read(*object);
}

}  // namespace

std::optional<std::string_view> extract_json_object(std::string_view text) {
  // Byte by byte: every character that matters is ASCII, and no byte of a
  // multi-byte UTF-8 sequence equals one of them.
  bool in_string = false;
  bool escaped = false;
  size_t depth = 0;
  std::optional<size_t> open;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (in_string && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      in_string = !in_string;
    } else if (in_string) {
      continue;
    } else if (c == '{') {
      if (!open) open = i;
      ++depth;
    } else if (c == '}' && depth > 0) {
      if (--depth == 0) return text.substr(*open, i - *open + 1);
    }
  }
  return std::nullopt;
}

std::vector<std::string> clean_text_list(const std::vector<std::string>& texts, size_t limit) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    if (out.size() >= limit) break;
    std::string clean = trimmed(text);
    if (!clean.empty()) out.push_back(std::move(clean));
  }
  return out;
}

std::vector<LlmIngestClaim> normalize_llm_claims(std::vector<LlmIngestClaim> claims, size_t limit) {
  std::vector<LlmIngestClaim> out;
  for (LlmIngestClaim& claim : claims) {
    if (out.size() >= limit) break;
    claim.text = trimmed(claim.text);
    if (claim.text.empty()) continue;
    claim.source_locator = trimmed(claim.source_locator);
    out.push_back(std::move(claim));
  }
  return out;
}

std::vector<LlmIngestConcept> normalize_llm_concepts(std::vector<LlmIngestConcept> concepts,
                                                     size_t limit) {
  std::vector<LlmIngestConcept> out;
  for (LlmIngestConcept& concept_ : concepts) {
    if (out.size() >= limit) break;
    concept_.title = trimmed(concept_.title);
    concept_.summary = trimmed(concept_.summary);
    concept_.tags = normalize_tags(concept_.tags);
    concept_.action = clean_action(concept_.action);
    concept_.existing_page = clean_optional_path(concept_.existing_page, true);
    concept_.claims = normalize_llm_claims(std::move(concept_.claims), kMaxClaims);
    if (concept_.title.empty()) continue;
    if (concept_.summary.empty() && concept_.claims.empty()) continue;
    out.push_back(std::move(concept_));
  }
  return out;
}

std::vector<LlmMaintenanceRecommendation> normalize_llm_recommendations(
    std::vector<LlmMaintenanceRecommendation> recommendations, size_t limit) {
  std::vector<LlmMaintenanceRecommendation> out;
  for (LlmMaintenanceRecommendation& r : recommendations) {
    if (out.size() >= limit) break;
    r.issue_type = trimmed(r.issue_type);
    lower_ascii_in_place(r.issue_type);
    r.title = trimmed(r.title);
    r.rationale = trimmed(r.rationale);
    if (r.title.empty() || r.rationale.empty()) continue;
    r.source_page = clean_optional_path(r.source_page, true);
    // A target may be a block id or a tag, where a backslash is no separator.
    r.target = clean_optional_path(r.target, false);
    r.suggested_target = clean_optional_path(r.suggested_target, true);
    r.action = clean_action(r.action);
    out.push_back(std::move(r));
  }
  return out;
}

Result<LlmAskAnswer, std::string> parse_ask_answer(std::string_view reply) {
  WIKI_ASSIGN_OR_RETURN(LlmAskAnswer answer, read_first_object(reply, llm_ask_answer_from_json));
  answer.answer = trimmed(answer.answer);
  answer.citation_ids = clean_text_list(answer.citation_ids, kMaxCitationIds);
  answer.warnings = clean_text_list(answer.warnings, kMaxAnswerWarnings);
  if (answer.answer.empty()) return failure(std::string("answer is empty"));
  return answer;
}

Result<LlmIngestPlan, std::string> parse_ingest_plan(std::string_view reply) {
  WIKI_ASSIGN_OR_RETURN(LlmIngestPlan plan, read_first_object(reply, llm_ingest_plan_from_json));
  plan.source_title = trimmed(plan.source_title);
  plan.source_summary = trimmed(plan.source_summary);
  plan.tags = normalize_tags(plan.tags);
  plan.concepts = normalize_llm_concepts(std::move(plan.concepts), kMaxConcepts);
  if (plan.source_title.empty()) return failure(std::string("source_title is empty"));
  if (plan.source_summary.empty()) return failure(std::string("source_summary is empty"));
  if (plan.concepts.empty()) return failure(std::string("concepts is empty"));
  return plan;
}

Result<LlmMaintenancePlan, std::string> parse_maintenance_plan(std::string_view reply) {
  WIKI_ASSIGN_OR_RETURN(LlmMaintenancePlan plan,
                        read_first_object(reply, llm_maintenance_plan_from_json));
  plan.summary = trimmed(plan.summary);
  plan.recommendations =
      normalize_llm_recommendations(std::move(plan.recommendations), kMaxRecommendations);
  if (plan.summary.empty()) return failure(std::string("summary is empty"));
  return plan;
}

}  // namespace wiki
