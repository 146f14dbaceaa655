#include "wiki_engine/util/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "wiki_engine/util/unicode.h"

namespace wiki {

std::optional<std::string> setting_text(std::string_view value) {
  if (!is_utf8(value)) return std::nullopt;
  const std::string_view trimmed = trim_unicode(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return setting_text(value);
}

// The engine may read TAVO_WIKI_ROOT on another thread while a save sets it.
// glibc serialises setenv and, when a variable already exists, swaps only its
// entry and never frees the old string, so such a reader sees the old value
// or the new one. The setup hook publishes the root before any other thread
// starts, so later saves always replace an existing entry.
void set_env_var(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::filesystem::path(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace wiki
