// Where the wiki lives: TAVO_WIKI_ROOT, else the home folder.
#include <filesystem>
#include <optional>
#include <string>

#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/environment.h"

namespace wiki {
namespace {

// A named root is taken as it stands, without checking that it exists. The home folder is looked
// up only when no root is named, so a missing one is no error otherwise.
WikiResult<std::filesystem::path> root_or_default(const std::optional<std::string>& named) {
  if (named) return std::filesystem::path(*named);
  std::optional<std::filesystem::path> home = home_folder();
  if (!home) return failure(WikiError::io("Could not find home directory"));
  // A home of /home/u gives /home/u/.kelvo/wiki.
  return *home / ".kelvo" / "wiki";
}

}  // namespace

WikiResult<std::filesystem::path> resolve_wiki_root() {
  return root_or_default(env_text("TAVO_WIKI_ROOT"));
}

WikiResult<std::filesystem::path> resolve_wiki_root_text(std::string_view named) {
  return root_or_default(setting_text(named));
}

}  // namespace wiki
