// The settings commands (wiki_app_get_settings, wiki_app_save_settings,
// wiki_app_settings_path) and their bodies. Each body gives the command's
// reply as JSON text or its failure text; the save command reads the
// `settings` argument as a record before calling the save.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/settings/credential_store.h"
#include "desktop/settings/settings.h"
#include "desktop/settings/settings_store.h"
#include "wiki_commands/command.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The stored record, API key included, in the compact form.
std::string wiki_app_get_settings(const SettingsStore& store);

// Normalises, creates the settings folder and the wiki root, keeps the API
// key in `credentials`, writes the file, publishes TAVO_WIKI_ROOT and swaps
// the record into `store`; gives the saved record, key included. Stops at
// the first failure: "failed to create {}: {}", "failed to create wiki root
// {}: {}", "failed to write {}: {}". A key the credential store refuses
// does not stop the save: the reply then carries `apiKeyNotStored`, a text
// naming the store's failure ("failed to store API key: {}" or "failed to
// remove API key: {}").
Result<std::string, std::string> wiki_app_save_settings(SettingsStore& store,
                                                        CredentialStore& credentials,
                                                        StandaloneWikiSettings settings);

// The settings file path as of this call, as a JSON string.
std::string wiki_app_settings_path();

// The three commands, inline on the caller's thread. The getters are called
// only when a command needs them, so a face that never touches the settings
// never loads them.
std::vector<CommandEntry> settings_command_entries(std::function<SettingsStore&()> settings,
                                                   std::function<CredentialStore&()> credentials);

}  // namespace wiki
