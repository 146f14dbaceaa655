/*
 * Provides the command that tries out provider settings: it reads them from the "settings"
 * argument, sends a small fixed request through complete_with_settings and replies with the
 * model's name as a JSON string. The completion's text is not compared with the JSON asked for; a
 * call that succeeds is enough.
 */
#include "desktop/llm_http/llm_test_command.h"

#include "desktop/settings/settings_json.h"
#include "wiki_commands/args.h"
#include "wiki_engine/json/writer.h"

namespace wiki {

LlmRequest llm_test_request() {
  return LlmRequest{R"(Return exactly this JSON: {"ok":true})",
                    R"(Test the configured provider. Return exactly {"ok":true}.)",
                    LlmTaskKind::Ingest};
}

std::vector<CommandEntry> llm_test_command_entries(ChatClientOptions options) {
  return {
      {"wiki_app_test_llm", CommandRun::kTask,
       [options](const CommandContext&, const CommandArgs& args) -> CommandReply {
         // As edited: neither normalised nor trimmed beforehand.
         WIKI_ASSIGN_OR_RETURN(StandaloneLlmSettings settings,
                               args.record<StandaloneLlmSettings>("settings"));
         // An error from here or from reading the settings ends the command as its reply.
         WIKI_ASSIGN_OR_RETURN(LlmCompletion completion,
                               complete_with_settings(settings, llm_test_request(), options));
         std::string reply;
         append_json_string(completion.model.value_or("local-fallback"), reply);
         return reply;
       }},
  };
}

}  // namespace wiki
