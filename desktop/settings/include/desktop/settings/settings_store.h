// The process-wide settings store: the current record behind a
// reader/writer lock. Readers copy the whole record; the save command is the
// one writer and swaps in a ready copy.
//
// The lock cannot be left poisoned: the write section is a move of a record
// built beforehand, which cannot throw, so reads and replacements never fail.
#pragma once

#include <memory>
#include <shared_mutex>

#include "desktop/settings/credential_store.h"
#include "desktop/settings/settings.h"

namespace wiki {

class SettingsStore {
 public:
  explicit SettingsStore(StandaloneWikiSettings initial) : current_(std::move(initial)) {}
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  StandaloneWikiSettings read() const;
  void replace(StandaloneWikiSettings next);

 private:
  mutable std::shared_mutex mu_;
  StandaloneWikiSettings current_;
};

// A store holding load_settings(credentials), or default_settings() unchanged
// when loading fails.
std::shared_ptr<SettingsStore> init_settings_store(CredentialStore& credentials);

// The process-wide store, created with the system credential store on first
// use (concurrent first users wait for that load) and kept until the process
// ends.
const std::shared_ptr<SettingsStore>& settings_store();

}  // namespace wiki
