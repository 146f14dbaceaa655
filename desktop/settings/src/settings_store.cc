#include "desktop/settings/settings_store.h"

#include <mutex>

#include "desktop/settings/settings_file.h"
#include "desktop_log.h"

namespace wiki {

StandaloneWikiSettings SettingsStore::read() const {
  std::shared_lock lock(mu_);
  return current_;
}

void SettingsStore::replace(StandaloneWikiSettings next) {
  {
    std::unique_lock lock(mu_);
    std::swap(current_, next);
  }
  // `next` now holds the old record, released outside the lock.
}

std::shared_ptr<SettingsStore> init_settings_store(CredentialStore& credentials) {
  Result<StandaloneWikiSettings, std::string> loaded = load_settings(credentials);
  if (loaded.ok()) return std::make_shared<SettingsStore>(std::move(loaded).value());
  // The failure text may quote the file's values, the API key among them,
  // so it stays out of the log.
  log_desktop_warning("settings could not be loaded; starting from the defaults");
  return std::make_shared<SettingsStore>(default_settings());
}

const std::shared_ptr<SettingsStore>& settings_store() {
  static const std::shared_ptr<SettingsStore>* const store =
      new std::shared_ptr<SettingsStore>(init_settings_store(system_credential_store()));
  return *store;
}

}  // namespace wiki
