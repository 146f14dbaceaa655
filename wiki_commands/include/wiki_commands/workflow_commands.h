// The workflow task commands: wiki_workflow_list, wiki_workflow_status
// (a task with its events), and wiki_workflow_apply, wiki_workflow_resume
// and wiki_workflow_cancel, which answer with the task as the engine's run
// leaves it. The task id is passed on exactly as received.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> workflow_command_entries();

}  // namespace wiki
