// A persisted workflow task (one row of `wiki_workflow_tasks`) and one of
// its progress events (a row of `wiki_workflow_events`). Both are read only
// from their rows; their JSON forms are written for command results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/plan.h"

namespace wiki {

// Describes a workflow task and the events that trace its progress. A task holds its current
// status together with its whole plan and report; an event names its task by id and keeps the
// status, message and time of one moment. Both enumerations have fixed texts, with a strict
// reverse lookup for the status. The tables at the end set the JSON form of both records, which
// the two write functions produce.
enum class WikiWorkflowKind { Ingest, Maintenance };

enum class WikiWorkflowStatus {
  Importing,
  Analyzing,
  Planning,
  AwaitingConfirmation,
  Applying,
  Verifying,
  Completed,
  Partial,
  Failed,
  Cancelled,
};

std::string_view to_text(WikiWorkflowKind v);
std::string_view to_text(WikiWorkflowStatus v);

// An exact, case-sensitive match of one of the ten texts; none otherwise.
std::optional<WikiWorkflowStatus> parse_workflow_status(std::string_view text);

template <>
struct EnumTraits<WikiWorkflowKind> {
  static constexpr auto texts = enum_texts<WikiWorkflowKind>("ingest", "maintenance");
};
template <>
struct EnumTraits<WikiWorkflowStatus> {
  // Matched to the values by position: AwaitingConfirmation is fourth in the enumeration and its
  // text fourth here. Inserting or moving a value on one side only would give the later statuses
  // wrong texts.
  static constexpr auto texts = enum_texts<WikiWorkflowStatus>(
      "importing", "analyzing", "planning", "awaiting_confirmation", "applying", "verifying",
      "completed", "partial", "failed", "cancelled");
};

struct WikiWorkflowTask {
  std::string id;  // "wiki-ingest-<uuid>" or "wiki-maintenance-<uuid>"
  WikiWorkflowKind kind = WikiWorkflowKind::Ingest;
  // A starting value only, as is the kind above; code that builds a task has to set both, since
  // neither has a state for unknown.
  WikiWorkflowStatus status = WikiWorkflowStatus::Planning;
  std::string title;
  std::optional<std::string> source_path;
  std::optional<std::string> source_page;
  std::optional<std::string> instructions;
  bool auto_apply = false;
  // Held by value, so copying a task copies its plan and report too, and changing the copy leaves
  // the first task as it was.
  WikiWorkflowPlan plan;
  WikiWorkflowReport report;
  std::optional<std::string> error;
  int64_t created_at = 0;
  int64_t updated_at = 0;
};

// Its status is its own and does not follow the task: an event written while Planning still says
// so after the task is Completed.
struct WikiWorkflowEvent {
  int64_t id = 0;
  std::string task_id;
  // Unlike a task, which starts as Planning, an event whose status is never set counts as Failed.
  WikiWorkflowStatus status = WikiWorkflowStatus::Failed;
  std::string message;
  // None when the event has nothing to add; otherwise any JSON value, with no fixed shape.
  std::optional<JsonValue> details;
  int64_t created_at = 0;
};

template <>
struct RecordTraits<WikiWorkflowTask> {
  static constexpr std::string_view name = "WikiWorkflowTask";
  // C++ cannot list a struct's members by itself, so a member added to the task stays out of the
  // JSON until it is entered here. The plan and report are nested through their own tables and
  // appear as objects, not as quoted text.
  static inline const auto fields = std::make_tuple(
      field("id", &WikiWorkflowTask::id), field("kind", &WikiWorkflowTask::kind),
      field("status", &WikiWorkflowTask::status), field("title", &WikiWorkflowTask::title),
      optional_field("source_path", &WikiWorkflowTask::source_path),
      optional_field("source_page", &WikiWorkflowTask::source_page),
      optional_field("instructions", &WikiWorkflowTask::instructions),
      field("auto_apply", &WikiWorkflowTask::auto_apply), field("plan", &WikiWorkflowTask::plan),
      field("report", &WikiWorkflowTask::report), optional_field("error", &WikiWorkflowTask::error),
      field("created_at", &WikiWorkflowTask::created_at),
      field("updated_at", &WikiWorkflowTask::updated_at));
};

template <>
struct RecordTraits<WikiWorkflowEvent> {
  static constexpr std::string_view name = "WikiWorkflowEvent";
  static inline const auto fields = std::make_tuple(
      field("id", &WikiWorkflowEvent::id), field("task_id", &WikiWorkflowEvent::task_id),
      field("status", &WikiWorkflowEvent::status), field("message", &WikiWorkflowEvent::message),
      optional_field("details", &WikiWorkflowEvent::details),
      field("created_at", &WikiWorkflowEvent::created_at));
};

// Compact text, keys in declaration order, null for none.
void write_workflow_task_json(const WikiWorkflowTask& task, std::string& out);
void write_workflow_event_json(const WikiWorkflowEvent& event, std::string& out);

}  // namespace wiki
