/*
 * Works out where the settings, the legacy settings and the wiki live. TAVO_NOTES_CONFIG_DIR moves
 * both settings files; without it they sit under the base folder. The variables are read again on
 * each call, so a change takes effect at once.
 */
#include "desktop/settings/settings_paths.h"

#include <cstdlib>
#include <optional>

#include "wiki_engine/util/environment.h"
#include "wiki_engine/util/unicode.h"

namespace fs = std::filesystem;

namespace wiki {
namespace {

constexpr const char* kConfigDirVar = "TAVO_NOTES_CONFIG_DIR";

}  // namespace

fs::path settings_base_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value is passed over in favour of the home folder.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg);
  if (std::optional<fs::path> home = home_folder()) return *home / ".config";
  return fs::path(".");
}

fs::path config_dir() {
  if (std::optional<std::string> dir = env_text(kConfigDirVar)) return fs::path(*dir);
  return settings_base_dir() / "DiduRaziv";
}

fs::path settings_file_path() { return config_dir() / "settings.json"; }

fs::path legacy_settings_file_path() {
  if (std::optional<std::string> dir = env_text(kConfigDirVar)) {
    return fs::path(*dir) / "legacy-settings.json";
  }
  return settings_base_dir() / "TavoWiki" / "settings.json";
}

// Built on the base folder, not on config_dir(), so TAVO_NOTES_CONFIG_DIR does not move the wiki.
fs::path default_wiki_root() { return settings_base_dir() / "DiduRaziv" / "wiki"; }

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

}  // namespace wiki
