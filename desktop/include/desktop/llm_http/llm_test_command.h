// wiki_app_test_llm: tries the service settings being edited, before they
// are saved, with one fixed request through the provider's own steps.
// Nothing is read from or written to the stored settings.
#pragma once

#include <vector>

#include "desktop/llm_http/chat_completions.h"
#include "wiki_commands/command.h"

namespace wiki {

// The fixed request of the test.
LlmRequest llm_test_request();

std::vector<CommandEntry> llm_test_command_entries(ChatClientOptions options = {});

}  // namespace wiki
