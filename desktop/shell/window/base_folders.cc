/*
 * Fills in the base folders from GLib and the XDG variables, leaving an empty string where the
 * system names none.
 */
#include <glib.h>

#include <cstdlib>
#include <string>

#include "desktop/shell/app_config.h"
#include "desktop/shell/window_app.h"

namespace wiki::shell {
namespace {

// GLib returns null for a special folder that is not set, and a std::string must not be built from
// null.
std::string text_of(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// An XDG base variable counts only when it holds an absolute path.
std::string xdg_folder(const char* variable, const std::string& home, const char* fallback) {
  // With home /home/u, an XDG_CONFIG_HOME of "conf" is passed over for /home/u/.config. Without a
  // home the result is empty, not a folder under the root.
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

BaseFolders base_folders_from_system() {
  BaseFolders f;
  f.home = text_of(g_get_home_dir());
  std::string config = xdg_folder("XDG_CONFIG_HOME", f.home, ".config");
  // The check keeps an empty base from turning into a path directly under "/".
  if (!config.empty()) f.app_data = config + "/" + std::string(kApplicationId);
  f.local_data = xdg_folder("XDG_DATA_HOME", f.home, ".local/share");
  f.temp = text_of(g_get_tmp_dir());
  f.desktop = text_of(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  f.document = text_of(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  f.download = text_of(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  f.picture = text_of(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  return f;
}

}  // namespace wiki::shell
