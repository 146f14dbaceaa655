// The built-in commands as `diduraziv serve` answers them: a script of
// calls, each with the reply it must get. The stand-in's state lives for the
// process, so the steps run in order within one test.
#include "desktop/serve_parts/serve_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

struct Step {
  const char* command;
  const char* arguments;  // JSON object text
  bool ok;
  std::string reply;  // the JSON text of a result, or the message text
};

CallPayload payload_of(const char* arguments) {
  CallPayload payload;
  auto parsed = parse_json(arguments);
  EXPECT_TRUE(parsed.ok()) << arguments;
  if (parsed.ok()) payload.arguments = parsed.value();
  return payload;
}

TEST(ServeBuiltins, AnswersTheShellsBuiltInsFromTheScriptedStandIn) {
  const std::vector<Step> steps = {
      // Nothing queued: the page is sent to the browser's own file input.
      {"plugin:dialog|open", R"({"options":{"multiple":false}})", true, R"({"pick":"browser"})"},
      {"plugin:stand-in|queue_open", R"({"answer":"/tmp/one.png"})", true, "null"},
      {"plugin:stand-in|queue_open", R"({"answer":["/tmp/a b.pdf","/tmp/c.pdf"]})", true, "null"},
      {"plugin:stand-in|queue_open", R"({"answer":null})", true, "null"},
      // Answers come back oldest first, each once.
      {"plugin:dialog|open", "{}", true, R"("/tmp/one.png")"},
      {"plugin:dialog|open", "{}", true, R"(["/tmp/a b.pdf","/tmp/c.pdf"])"},
      {"plugin:dialog|open", "{}", true, "null"},
      {"plugin:dialog|open", "{}", true, R"({"pick":"browser"})"},
      {"plugin:stand-in|clipboard", "{}", true, "null"},
      {"plugin:clipboard-manager|write_text", R"j({"text":"((b-abc12345))"})j", true, "null"},
      {"plugin:stand-in|clipboard", "{}", true, R"j("((b-abc12345))")j"},
      {"plugin:clipboard-manager|write_text", R"({"text":"二"})", true, "null"},
      {"plugin:stand-in|clipboard", "{}", true, R"("二")"},
      {"plugin:window|minimize", R"({"label":"main"})", true, "null"},
      {"plugin:window|toggle_maximize", R"({"label":"main"})", true, "null"},
      {"plugin:window|internal_toggle_maximize", R"({"label":"main"})", true, "null"},
      {"plugin:window|start_dragging", R"({"label":"main"})", true, "null"},
      {"plugin:window|close", R"({"label":"main"})", true, "null"},
      // Permitted in the window, but nothing here can do it.
      {"plugin:dialog|save", "{}", false,
       "Command plugin:dialog|save is not available in this shell"},
      {"plugin:window|is_maximized", "{}", false,
       "Command plugin:window|is_maximized is not available in this shell"},
      // Refused in the window, refused here.
      {"plugin:window|set_title", "{}", false,
       "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:clipboard-manager|read_text", "{}", false,
       "Command plugin:clipboard-manager|read_text not allowed by ACL"},
      {"plugin:stand-in|reset", "{}", false, "Command plugin:stand-in|reset not allowed by ACL"},
      {"plugin:window|minimize_extra", "{}", false,
       "Command plugin:window|minimize_extra not allowed by ACL"},
  };
  for (const Step& step : steps) {
    std::optional<CommandReply> reply =
        answer_serve_builtin(step.command, payload_of(step.arguments));
    ASSERT_TRUE(reply.has_value()) << step.command;
    ASSERT_EQ(reply->ok(), step.ok) << step.command;
    EXPECT_EQ(step.ok ? reply->value() : reply->error(), step.reply) << step.command;
  }
}

TEST(ServeBuiltins, LeavesTheApplicationsOwnCommandsToTheDispatcher) {
  for (const char* command :
       {"wiki_root", "wiki_app_get_settings", "plugin", "Plugin:window|close"}) {
    EXPECT_FALSE(answer_serve_builtin(command, payload_of("{}")).has_value()) << command;
  }
}

}  // namespace
}  // namespace wiki
