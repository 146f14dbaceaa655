/*
 * Builds a workflow task id from the kind's text and a freshly drawn random UUID.
 */
#include "workflow/task_id.h"

#include <uuid/uuid.h>

namespace wiki {

std::string new_workflow_task_id(WikiWorkflowKind kind) {
  uuid_t uuid;
  uuid_generate_random(uuid);
  // A UUID's text form is 36 characters; the 37th byte holds the terminating NUL.
  char text[37];
  uuid_unparse_lower(uuid, text);
  return "wiki-" + std::string(to_text(kind)) + "-" + text;
}

}  // namespace wiki
