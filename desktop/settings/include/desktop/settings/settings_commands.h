// The settings commands' bodies. Each gives the command's reply as JSON text
// or its failure text; the command reads the `settings` argument as a record
// (CommandArgs::record) before calling the save.
#pragma once

#include <string>

#include "desktop/settings/credential_store.h"
#include "desktop/settings/settings.h"
#include "desktop/settings/settings_store.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The stored record, API key included, in the compact form.
std::string wiki_app_get_settings(const SettingsStore& store);

// Normalises, creates the settings folder and the wiki root, keeps the API
// key in `credentials`, writes the file, publishes TAVO_WIKI_ROOT and swaps
// the record into `store`; gives the saved record, key included. Stops at
// the first failure: "failed to create {}: {}", "failed to create wiki root
// {}: {}", "failed to store API key: {}", "failed to remove API key: {}",
// "failed to write {}: {}".
Result<std::string, std::string> wiki_app_save_settings(SettingsStore& store,
                                                        CredentialStore& credentials,
                                                        StandaloneWikiSettings settings);

// The settings file path as of this call, as a JSON string.
std::string wiki_app_settings_path();

}  // namespace wiki
