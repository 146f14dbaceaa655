// Where the wiki lives: TAVO_WIKI_ROOT, else the home folder.
#include <filesystem>
#include <optional>
#include <string>

#include "wiki_engine/index/engine.h"
#include "wiki_engine/util/environment.h"

namespace wiki {

WikiResult<std::filesystem::path> resolve_wiki_root() {
  if (std::optional<std::string> root = env_text("TAVO_WIKI_ROOT")) {
    return std::filesystem::path(*root);
  }
  std::optional<std::filesystem::path> home = home_folder();
  if (!home) return failure(WikiError::io("Could not find home directory"));
  return *home / ".kelvo" / "wiki";
}

}  // namespace wiki
