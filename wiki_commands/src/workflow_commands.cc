/*
 * Lists workflow tasks, shows one with its events, and applies, resumes or cancels one. The two
 * reading commands have handlers of their own, while the three that act on a task share one
 * template. In each of them the arguments are read before the index is asked for, and the first
 * failure ends the command.
 */
#include "wiki_commands/workflow_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_commands/workflow_status_view.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/workflow/apply_workflow.h"

namespace wiki {
namespace {

// What wiki_workflow_list lists when no limit is given.
constexpr uint32_t kDefaultTaskLimit = 50;

CommandReply wiki_workflow_list_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<uint32_t> limit, args.optional_count("limit"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The default stands in for an absent or null limit; a limit of 0 is a given value and is passed
  // on as 0.
  WIKI_ASSIGN_OR_RETURN(std::vector<WikiWorkflowTask> tasks,
                        as_message(list_workflow_tasks(*index, limit.value_or(kDefaultTaskLimit))));
  return ipc_response(tasks);
}

CommandReply wiki_workflow_status_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string task_id, args.text("taskId"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The view is filled by two reads, the task first. If either fails the command returns that
  // error, so a half-filled view is never sent.
  WikiWorkflowStatusView view;
  WIKI_ASSIGN_OR_RETURN(view.task, as_message(load_workflow_task(*index, task_id)));
  WIKI_ASSIGN_OR_RETURN(view.events, as_message(list_workflow_events(*index, task_id)));
  return ipc_response(view);
}

// A command that runs one task operation of the engine on `taskId` and
// answers with the task it gives.
template <auto Operation>
CommandReply task_operation(const CommandContext& context, const CommandArgs& args) {
  // Operation is a template argument, so each command in the table below is a plain function of
  // its own that needs no captured state. An operation fits when it takes the index and a task id
  // and gives a task.
  WIKI_ASSIGN_OR_RETURN(std::string task_id, args.text("taskId"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, as_message(Operation(*index, task_id)));
  return ipc_response(task);
}

}  // namespace

std::vector<CommandEntry> workflow_command_entries() {
  return {
      {"wiki_workflow_list", CommandRun::kTask, wiki_workflow_list_command},
      {"wiki_workflow_status", CommandRun::kTask, wiki_workflow_status_command},
      {"wiki_workflow_apply", CommandRun::kTask, task_operation<&apply_workflow>},
      {"wiki_workflow_resume", CommandRun::kTask, task_operation<&resume_workflow>},
      {"wiki_workflow_cancel", CommandRun::kTask, task_operation<&cancel_workflow>},
  };
}

}  // namespace wiki
