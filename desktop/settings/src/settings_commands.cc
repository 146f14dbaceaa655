/*
 * Answers the desktop's settings commands with JSON text. A save normalises the record, creates
 * the settings folder and the wiki root, hands the key to the credential store, writes the file,
 * publishes the root in the environment and last replaces the record in memory. The order matters:
 * a failed folder or file step returns before the environment and the memory change, while a
 * failed key step only adds a notice to the reply.
 */
#include "desktop/settings/settings_commands.h"

#include "desktop/settings/settings_file.h"
#include "desktop/settings/settings_json.h"
#include "desktop/settings/settings_paths.h"
#include "wiki_commands/args.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/environment.h"
#include "wiki_engine/util/file_io.h"

namespace fs = std::filesystem;

namespace wiki {
namespace {

// Expects a normalised key: one of spaces alone has become empty by then and clears the stored
// entry instead of being written.
Result<void, std::string> store_api_key(CredentialStore& credentials, const std::string& key) {
  if (key.empty()) {
    Result<void, std::string> removed = credentials.remove();
    if (!removed.ok()) return failure("failed to remove API key: " + removed.error());
    return {};
  }
  Result<void, std::string> stored = credentials.write(key);
  if (!stored.ok()) return failure("failed to store API key: " + stored.error());
  return {};
}

// The saved record with one more member, `apiKeyNotStored`, telling the
// user that the key lives only in this run.
std::string with_key_notice(std::string record_json, const std::string& why) {
  // The comma added next needs at least one member before it, which a settings record has: {"a":1}
  // would become {"a":1,"apiKeyNotStored":"..."}.
  record_json.pop_back();  // the record's closing brace
  record_json += ",\"apiKeyNotStored\":";
  append_json_string(
      "The API key was not stored in the system keyring (" + why +
          "); it is used until the application closes. The other settings were saved.",
      record_json);
  record_json += '}';
  return record_json;
}

}  // namespace

std::string wiki_app_get_settings(const SettingsStore& store) {
  return settings_to_json(store.read());
}

Result<std::string, std::string> wiki_app_save_settings(SettingsStore& store,
                                                        CredentialStore& credentials,
                                                        StandaloneWikiSettings settings) {
  // Comes first because the later steps rely on it: a blank root has to become the default before
  // its folder is created.
  settings = normalize_settings(std::move(settings));
  const fs::path file = settings_file_path();
  const fs::path folder = file.parent_path();

  if (WikiResult<void> made = create_dirs(folder); !made.ok()) {
    return failure("failed to create " + path_text(folder) + ": " + made.error().message);
  }
  // Both folders are made before the key or the file is touched, so an unusable root leaves the
  // previous key and file in place.
  if (WikiResult<void> made = create_dirs(fs::path(settings.wikiRoot)); !made.ok()) {
    return failure("failed to create wiki root " + settings.wikiRoot + ": " + made.error().message);
  }
  // A keyring that cannot be reached costs only the key, never the rest of
  // the settings; the file never carries the key either way.
  Result<void, std::string> key_stored = store_api_key(credentials, settings.llm.apiKey);
  // The key step has already run here, so when the write fails the credential store keeps the new
  // key while the environment and the record in memory stay old.
  if (Result<void, std::string> written = write_settings_file(file, settings); !written.ok()) {
    return failure("failed to write " + path_text(file) + ": " + written.error());
  }
  set_env_var("TAVO_WIKI_ROOT", settings.wikiRoot);

  // Built before the record is moved into the store below, and from the full record, so the reply
  // carries the API key.
  std::string reply = settings_to_json(settings);
  if (!key_stored.ok()) reply = with_key_notice(std::move(reply), key_stored.error());
  store.replace(std::move(settings));
  return reply;
}

std::string wiki_app_settings_path() {
  std::string out;
  append_json_string(path_text(settings_file_path()), out);
  return out;
}

std::vector<CommandEntry> settings_command_entries(std::function<SettingsStore&()> settings,
                                                   std::function<CredentialStore&()> credentials) {
  // The entries hold functions, not stores, so a store is asked for when a command runs and not
  // while this table is built.
  return {
      {"wiki_app_get_settings", CommandRun::kInline,
       [settings](const CommandContext&, const CommandArgs&) -> CommandReply {
         return wiki_app_get_settings(settings());
       }},
      {"wiki_app_save_settings", CommandRun::kInline,
       [settings, credentials](const CommandContext&, const CommandArgs& args) -> CommandReply {
         WIKI_ASSIGN_OR_RETURN(StandaloneWikiSettings saved,
                               args.record<StandaloneWikiSettings>("settings"));
         return wiki_app_save_settings(settings(), credentials(), std::move(saved));
       }},
      {"wiki_app_settings_path", CommandRun::kInline,
       [](const CommandContext&, const CommandArgs&) -> CommandReply {
         return wiki_app_settings_path();
       }},
  };
}

}  // namespace wiki
