// Loading the settings from their file (or the legacy file, or the
// defaults) and writing the file.
#pragma once

#include <filesystem>
#include <string>

#include "desktop/settings/credential_store.h"
#include "desktop/settings/settings.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// settings.json, else the legacy file, else the defaults with
// TAVO_WIKI_ROOT as the root. An empty API key is taken from `credentials`
// (a failing store leaves it empty). The result is normalised. Fails with
// "failed to read {}: {}" or "failed to parse {}: {}". Writes nothing.
Result<StandaloneWikiSettings, std::string> load_settings(CredentialStore& credentials);

// Replaces the file at `path` atomically with settings_file_bytes(), mode
// 0600. An existing file that does not load (unreadable or malformed) is
// first kept beside it as "<name>.bad-<unix seconds>". Fails with the
// operating system's error text.
Result<void, std::string> write_settings_file(const std::filesystem::path& path,
                                              const StandaloneWikiSettings& settings);

}  // namespace wiki
