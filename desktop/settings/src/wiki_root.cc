/*
 * Trims a wiki root, creates its folder and then publishes it as TAVO_WIKI_ROOT. A blank root or a
 * failed creation returns an error and leaves the variable as it was.
 */
#include "desktop/settings/wiki_root.h"

#include <filesystem>

#include "wiki_engine/util/environment.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

Result<void, std::string> ensure_wiki_root(std::string_view root) {
  const std::string trimmed(trim_unicode(root));
  if (trimmed.empty()) return failure(std::string("wiki root cannot be empty"));
  if (WikiResult<void> made = create_dirs(std::filesystem::path(trimmed)); !made.ok()) {
    return failure("failed to create wiki root " + trimmed + ": " + made.error().message);
  }
  set_env_var("TAVO_WIKI_ROOT", trimmed);
  return {};
}

}  // namespace wiki
