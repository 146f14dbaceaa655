#include "wiki_engine/assist/llm_ingest_planner.h"

#include <utility>

#include <fmt/format.h>

#include "assist/ingest_context.h"
#include "assist/llm_ingest_plan.h"
#include "assist/llm_reply_parsing.h"
#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/indexer/page_text.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

constexpr size_t kReplyExcerptChars = 1200;

// The page's text; an Io failure is the system's own text, without the
// engine's "io error: " in front.
WikiResult<std::string> read_source_text(const WikiIndex& index, std::string_view source_page) {
  WikiResult<std::string> text = read_page_file(index, source_page);
  if (text.ok()) return std::move(text).value();
  if (text.error().kind == WikiErrorKind::Io)
    return failure(WikiError::model(text.error().message));
  return failure(std::move(text).error());
}

JsonValue optional_text_value(const std::optional<std::string>& text) {
  return text ? JsonValue(*text) : JsonValue(nullptr);
}

}  // namespace

WikiResult<WikiWorkflowTask> plan_ingest_with_llm(const WikiIndex& index,
                                                  const WikiWorkflowTask& task,
                                                  std::string_view source_page,
                                                  const std::optional<std::string>& instructions) {
  WIKI_TRY(validate_page_path(source_page));
  WIKI_ASSIGN_OR_RETURN(const std::string text, read_source_text(index, source_page));
  // The model plans from what the page says; its anchors are no words of it.
  const std::string markdown = without_anchors(text);
  WIKI_ASSIGN_OR_RETURN(IngestContext context, gather_ingest_context(index, source_page, markdown));
  LlmRequest request{std::string(kIngestSystemPrompt),
                     render_ingest_context(task, source_page, markdown, instructions, context),
                     LlmTaskKind::Ingest};
  WIKI_ASSIGN_OR_RETURN(LlmCompletion completion,
                        as_wiki_error(call_llm_provider(std::move(request)), WikiError::model));

  Result<LlmIngestPlan, std::string> parsed = parse_ingest_plan(completion.content);
  if (!parsed.ok()) {
    return failure(WikiError::model(
        fmt::format("invalid LLM ingest plan JSON: {}; response={}", parsed.error(),
                    truncate_chars(completion.content, kReplyExcerptChars))));
  }
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowPlan plan,
                        as_wiki_error(plan_from_llm_ingest(source_page, *parsed, context,
                                                           completion.id, completion.model),
                                      WikiError::model));
  WIKI_TRY(
      update_workflow_plan(index, task.id, plan, WikiWorkflowStatus::AwaitingConfirmation, false));
  JsonValue details = JsonValue::object();
  details["source_page"] = std::string(source_page);
  details["concepts"] = parsed->concepts.size();
  details["similar_candidates"] = context.similar_candidates.size();
  details["agent_session_id"] = optional_text_value(completion.id);
  details["model_id"] = optional_text_value(completion.model);
  WIKI_TRY(record_workflow_event(index, task.id, WikiWorkflowStatus::AwaitingConfirmation,
                                 "LLM ingest plan ready", std::move(details)));
  return load_workflow_task(index, task.id);
}

}  // namespace wiki
