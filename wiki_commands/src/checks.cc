/*
 * Checks path arguments and words their rejection. A page must pass validation before it is made
 * canonical, so a caller gets either an id or an error text.
 */
#include "wiki_commands/checks.h"

#include <fmt/format.h>

#include "wiki_commands/reply.h"
#include "wiki_engine/util/page_ids.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

Result<std::string, std::string> page_arg(std::string_view page) {
  WIKI_TRY(as_message(validate_page_path(page)));
  return canonical_page_id(page);
}

Result<void, std::string> validate_wiki_path_arg(std::string_view path, std::string_view label) {
  if (is_wiki_relative_path(path)) return {};
  return failure(invalid_path_arg_text(label, path));
}

// For example, label "wiki path" and path "x" give "invalid wiki path: x".
std::string invalid_path_arg_text(std::string_view label, std::string_view path) {
  return fmt::format("invalid {}: {}", label, path);
}

}  // namespace wiki
