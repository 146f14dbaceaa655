// The desktop commands through the dispatcher: settings read, saved and
// located in a scratch configuration folder with the in-memory credential
// store, and the restart when the new instance cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/channel/application_commands.h"
#include "desktop/channel/dispatcher.h"
#include "desktop/settings/settings_json.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchDir;

// Calls the desktop commands by name with JSON arguments through a Dispatcher, then looks at what
// they leave behind: the settings file, the credential store and the environment. The fixture owns
// the stores and lends them to the command table through getters. Restart runs with a substitute
// spawn function that either refuses or records the attempt. The restart that succeeds ends its
// own process, so it runs in a child and reports through a marker file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Folds a value and an error into one string, so a single comparison also shows the text of an
// unexpected error.
std::string shown(const CommandReply& r) { return r.ok() ? r.value() : "error: " + r.error(); }

// The order of the members matters. The scratch folder must exist before its path goes into the
// environment, and the dispatcher comes last so that it is destroyed first, while the stores its
// commands use are still alive.
class DesktopCommands : public ::testing::Test {
 protected:
  // The getters capture the fixture, so the result must not outlive it. Without a command_line
  // there is nothing to start again, and restart answers with an error.
  DesktopServices services(SpawnProcess spawn,
                           std::optional<std::vector<std::string>> command_line) {
    return DesktopServices{[this]() -> SettingsStore& { return store_; },
                           [this]() -> CredentialStore& { return credentials_; },
                           Restarter{std::move(command_line), std::move(spawn)}};
  }
  CommandReply call(Dispatcher& dispatcher, std::string name, JsonValue arguments) {
    CallPayload payload;
    payload.arguments = std::move(arguments);
    return call_and_wait(dispatcher, std::move(name), std::move(payload));
  }
  // Only names the folder and does not create it, so its existence later shows that a save wrote
  // something.
  fs::path config() const { return scratch_.path() / "config"; }

  ScratchDir scratch_;
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", config().c_str()};
  // Null leaves the variable unset, which the refused saves rely on when they expect getenv to
  // return null.
  ScopedEnv wiki_root_{"TAVO_WIKI_ROOT", nullptr};
  MemoryCredentialStore credentials_;
  SettingsStore store_{default_settings()};
  Dispatcher dispatcher_{application_command_table(services(spawn_process, std::nullopt)),
                         process_command_context(), 2};
};

TEST_F(DesktopCommands, SaveThenGetRoundTripsAndKeepsTheKeyOutOfTheFile) {
  const std::string root = (scratch_.path() / "wiki").string();
  // Differs from the expected reply in two ways: the root has a space on each side, and "extra" is
  // a key the settings do not have. The reply comes back trimmed and without it.
  JsonValue settings = {{"wikiRoot", " " + root + " "},
                        {"language", "zh"},
                        {"llm",
                         {{"enabled", true},
                          {"baseUrl", "http://127.0.0.1:9/v1"},
                          {"apiKey", "sk-test"},
                          {"model", "m"},
                          {"temperature", 0.5}}},
                        {"extra", 1}};
  const std::string saved =
      "{\"wikiRoot\":\"" + root +
      "\",\"language\":\"zh\",\"llm\":{\"enabled\":true,\"baseUrl\":\"http://127.0.0.1:9/v1\","
      "\"apiKey\":\"sk-test\",\"model\":\"m\",\"temperature\":0.5}}";

  EXPECT_EQ(shown(call(dispatcher_, "wiki_app_save_settings", {{"settings", settings}})), saved);
  EXPECT_EQ(shown(call(dispatcher_, "wiki_app_get_settings", JsonValue::object())), saved);
  EXPECT_EQ(shown(call(dispatcher_, "wiki_app_settings_path", JsonValue::object())),
            "\"" + (config() / "settings.json").string() + "\"");
  // The outer dereference unwraps the result of reading; the optional inside tells whether a key
  // is stored.
  EXPECT_EQ(*credentials_.read(), std::optional<std::string>("sk-test"));
  // Saving also changes the root in the environment of the running process, using the trimmed
  // path.
  EXPECT_EQ(std::getenv("TAVO_WIKI_ROOT"), root);
  const std::string file = read_file(config() / "settings.json");
  EXPECT_EQ(file.find("sk-test"), std::string::npos) << file;
  EXPECT_NE(file.find("\"language\": \"zh\""), std::string::npos) << file;
}

TEST_F(DesktopCommands, SaveWithAMissingOrMalformedArgumentChangesNothing) {
  struct Case {
    JsonValue arguments;
    std::string shown;
  };
  // The second case has a valid root and language but no llm. Applying fields one at a time would
  // already have switched the root to /x before the error was found.
  const std::vector<Case> cases = {
      {JsonValue::object(),
       "error: invalid args `settings` for command `wiki_app_save_settings`: "
       "command wiki_app_save_settings missing required key settings"},
      {{{"settings", {{"wikiRoot", "/x"}, {"language", "en"}}}},
       "error: invalid args `settings` for command `wiki_app_save_settings`: missing field `llm`"},
  };
  const std::string before = shown(call(dispatcher_, "wiki_app_get_settings", JsonValue::object()));
  for (const Case& c : cases) {
    EXPECT_EQ(shown(call(dispatcher_, "wiki_app_save_settings", c.arguments)), c.shown);
    EXPECT_FALSE(fs::exists(config())) << c.shown;
    EXPECT_EQ(std::getenv("TAVO_WIKI_ROOT"), nullptr);
    EXPECT_EQ(shown(call(dispatcher_, "wiki_app_get_settings", JsonValue::object())), before);
    EXPECT_EQ(*credentials_.read(), std::nullopt);
  }
}

TEST_F(DesktopCommands, RestartThatCannotStartTheNewInstanceAnswersAndStays) {
  std::vector<std::string> spawned;
  Dispatcher refusing(
      application_command_table(services(
          [&spawned](const std::string& exe,
                     const std::vector<std::string>& argv) -> Result<void, std::string> {
            // The executable is put in front of the arguments so that one comparison covers both.
            spawned = argv;
            spawned.insert(spawned.begin(), exe);
            return failure(std::string("Resource temporarily unavailable"));
          },
          std::vector<std::string>{"diduraziv", "serve", "--port", "0"})),
      process_command_context(), 1);
  EXPECT_EQ(shown(call(refusing, "wiki_app_restart", {{"ignored", 1}})),
            "error: failed to restart app: Resource temporarily unavailable");
  // On Linux this path leads to the running program itself, whatever the first argument says and
  // wherever the working folder is.
  EXPECT_EQ(spawned,
            (std::vector<std::string>{"/proc/self/exe", "diduraziv", "serve", "--port", "0"}));

  // A single call has nothing to bring back.
  EXPECT_EQ(shown(call(dispatcher_, "wiki_app_restart", JsonValue::object())),
            "error: failed to restart app: a single call has no application to restart");
}

// EXPECT_EXIT runs the restart in a child process, whose memory is lost when it exits; only the
// file carries the outcome back.
TEST(DesktopCommandsDeath, RestartStartsTheNewInstanceAndExitsWithoutAnswering) {
  ScratchDir scratch;
  const fs::path marker = scratch.path() / "marker";
  auto restart_once = [&marker] {
    Dispatcher dispatcher(
        application_command_table(DesktopServices{
            nullptr, nullptr,
            Restarter{std::vector<std::string>{"diduraziv"},
                      [&marker](const std::string&,
                                const std::vector<std::string>& argv) -> Result<void, std::string> {
                        // The temporary stream closes at the end of the statement, so the text is
                        // on disk before the process exits. An answer given afterwards would
                        // append to it and leave "spawned 1 answered".
                        std::ofstream(marker) << "spawned " << argv.size();
                        return {};
                      }}}),
        process_command_context(), 1);
    CommandCall call{"wiki_app_restart", CallPayload{}, [&marker](CommandReply) {
                       std::ofstream(marker, std::ios::app) << " answered";
                     }};
    dispatcher.invoke(call);
  };
  EXPECT_EXIT(restart_once(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(marker), "spawned 1");
}

TEST(SpawnProcess, GivesTheSystemErrorForAMissingExecutable) {
  // The failure has to come back from the call itself, because restart exits once spawning reports
  // success.
  Result<void, std::string> spawned = spawn_process("/nonexistent/diduraziv", {"diduraziv"});
  ASSERT_FALSE(spawned.ok());
  EXPECT_EQ(spawned.error(), "No such file or directory");
}

}  // namespace
}  // namespace wiki
