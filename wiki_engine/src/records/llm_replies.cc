/*
 * Parses the JSON text of language model replies into an answer, an ingest plan or a maintenance
 * plan, or returns an error string.
 */
#include "wiki_engine/records/llm_replies.h"

namespace wiki {

Result<LlmAskAnswer, std::string> llm_ask_answer_from_json(std::string_view text) {
  return read_json_text<LlmAskAnswer>(text);
}
Result<LlmIngestPlan, std::string> llm_ingest_plan_from_json(std::string_view text) {
  return read_json_text<LlmIngestPlan>(text);
}
Result<LlmMaintenancePlan, std::string> llm_maintenance_plan_from_json(std::string_view text) {
  return read_json_text<LlmMaintenancePlan>(text);
}

}  // namespace wiki
