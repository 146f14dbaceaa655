// The model step of an ingest: the prompt from the wiki's context, one
// call of the provider slot, the reply read and turned into operations,
// and the task's plan replaced by them. A failure is the index's error or a
// Model error; the caller keeps the deterministic plan then.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

inline constexpr std::string_view kIngestSystemPrompt =
    "You are a Wiki ingest planner. Return strict JSON only, with no Markdown or explanation.";

// The task as stored after the model's plan replaced the deterministic one
// (status awaiting_confirmation, event "LLM ingest plan ready").
WikiResult<WikiWorkflowTask> plan_ingest_with_llm(const WikiIndex& index,
                                                  const WikiWorkflowTask& task,
                                                  std::string_view source_page,
                                                  const std::optional<std::string>& instructions);

}  // namespace wiki
