// The shapes of the language model's replies. Only read, never written:
// lenient about what is left out (most fields default), strict about the
// types of what is given. Trimming and limits are the callers' job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

// Gives the structs that three kinds of model reply are read into (an answer, an ingest plan, a
// maintenance plan) and, for each struct, a table tying JSON keys to members. Reply text goes into
// one of the three reading functions at the end, which hands back a filled struct or an error
// text. The tables nest as the structs do: reading an ingest plan uses the concept table, which in
// turn uses the claim table. A key listed with field() has to be in the reply, while one listed
// with defaulted_field() may be missing and leaves its member empty or none.
struct LlmAskAnswer {
  std::string answer;
  std::vector<std::string> citation_ids;
  std::vector<std::string> warnings;
};

struct LlmIngestClaim {
  std::string text;
  std::string source_locator;
  // None means the model gave no figure, which stays distinct from a given 0.0. The type sets no
  // range, so a limit has to be applied by the caller.
  std::optional<float> confidence;
};

// Only the title is required: {"title":"X"} reads as a concept with no summary, claims, tags,
// confidence or action.
struct LlmIngestConcept {
  std::string title;
  std::string summary;
  std::vector<LlmIngestClaim> claims;
  std::vector<std::string> tags;
  std::optional<float> confidence;
  std::optional<std::string> action;  // "create" or "extend_existing" are acted on
  // Read independently of the action: a reply may ask for "extend_existing" and leave this out, so
  // code acting on the one has to check the other.
  std::optional<std::string> existing_page;
};

// No key is required here, so {} reads as a plan without concepts; success in reading does not
// mean there is anything to ingest.
struct LlmIngestPlan {
  std::string source_title;
  std::string source_summary;
  std::vector<std::string> tags;
  std::vector<LlmIngestConcept> concepts;
};

// Issue type, title and rationale are required; what locates or settles the issue may be none and
// has to be tested before use.
struct LlmMaintenanceRecommendation {
  std::string issue_type;
  std::string title;
  std::string rationale;
  std::optional<std::string> source_page;
  std::optional<uint32_t> source_line;
  std::optional<std::string> target;
  std::optional<std::string> suggested_target;
  std::optional<std::string> action;
  std::optional<float> confidence;
};

struct LlmMaintenancePlan {
  std::string summary;
  std::vector<LlmMaintenanceRecommendation> recommendations;
};

template <>
struct RecordTraits<LlmAskAnswer> {
  static constexpr std::string_view name = "LlmAskAnswer";
  // A static inline member is one object shared by all source files that include the header, so
  // the table needs no definition in a source file.
  static inline const auto fields =
      std::make_tuple(field("answer", &LlmAskAnswer::answer),
                      defaulted_field("citation_ids", &LlmAskAnswer::citation_ids),
                      defaulted_field("warnings", &LlmAskAnswer::warnings));
};

template <>
struct RecordTraits<LlmIngestClaim> {
  static constexpr std::string_view name = "LlmIngestClaim";
  static inline const auto fields =
      std::make_tuple(field("text", &LlmIngestClaim::text),
                      defaulted_field("source_locator", &LlmIngestClaim::source_locator),
                      defaulted_field("confidence", &LlmIngestClaim::confidence));
};

template <>
struct RecordTraits<LlmIngestConcept> {
  static constexpr std::string_view name = "LlmIngestConcept";
  static inline const auto fields =
      std::make_tuple(field("title", &LlmIngestConcept::title),
                      defaulted_field("summary", &LlmIngestConcept::summary),
                      defaulted_field("claims", &LlmIngestConcept::claims),
                      defaulted_field("tags", &LlmIngestConcept::tags),
                      defaulted_field("confidence", &LlmIngestConcept::confidence),
                      defaulted_field("action", &LlmIngestConcept::action),
                      defaulted_field("existing_page", &LlmIngestConcept::existing_page));
};

// Stands after the concept's table because C++ wants a specialization declared before the first
// use that would instantiate it.
template <>
struct RecordTraits<LlmIngestPlan> {
  static constexpr std::string_view name = "LlmIngestPlan";
  static inline const auto fields =
      std::make_tuple(defaulted_field("source_title", &LlmIngestPlan::source_title),
                      defaulted_field("source_summary", &LlmIngestPlan::source_summary),
                      defaulted_field("tags", &LlmIngestPlan::tags),
                      defaulted_field("concepts", &LlmIngestPlan::concepts));
};

template <>
struct RecordTraits<LlmMaintenanceRecommendation> {
  using R = LlmMaintenanceRecommendation;
  static constexpr std::string_view name = "LlmMaintenanceRecommendation";
  static inline const auto fields = std::make_tuple(
      field("issue_type", &R::issue_type), field("title", &R::title),
      field("rationale", &R::rationale), defaulted_field("source_page", &R::source_page),
      defaulted_field("source_line", &R::source_line), defaulted_field("target", &R::target),
      defaulted_field("suggested_target", &R::suggested_target),
      defaulted_field("action", &R::action), defaulted_field("confidence", &R::confidence));
};

template <>
struct RecordTraits<LlmMaintenancePlan> {
  static constexpr std::string_view name = "LlmMaintenancePlan";
  static inline const auto fields =
      std::make_tuple(defaulted_field("summary", &LlmMaintenancePlan::summary),
                      defaulted_field("recommendations", &LlmMaintenancePlan::recommendations));
};

// Each reads exactly one JSON value with only white space after it.
Result<LlmAskAnswer, std::string> llm_ask_answer_from_json(std::string_view text);
// White space is all that may follow the value, so a reply with prose after its closing brace
// comes back as an error text, not as a plan.
Result<LlmIngestPlan, std::string> llm_ingest_plan_from_json(std::string_view text);
Result<LlmMaintenancePlan, std::string> llm_maintenance_plan_from_json(std::string_view text);

}  // namespace wiki
