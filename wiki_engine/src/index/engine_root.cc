// Where the wiki lives: TAVO_WIKI_ROOT, else the home folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wiki_engine/index/engine.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

WikiResult<std::filesystem::path> resolve_wiki_root() {
  if (const char* value = std::getenv("TAVO_WIKI_ROOT")) {
    const std::string_view text(value);
    if (utf8_lossy(text) == text) {
      const std::string_view trimmed = trim_unicode(text);
      if (!trimmed.empty()) return std::filesystem::path(std::string(trimmed));
    }
  }
  const std::string home = home_folder();
  if (home.empty()) return failure(WikiError::io("Could not find home directory"));
  return std::filesystem::path(home) / ".kelvo" / "wiki";
}

}  // namespace wiki
