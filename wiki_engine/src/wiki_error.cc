/*
 * Turns a WikiError into text in two forms: display gives a message for people, debug gives the
 * variant name with its fields quoted. Which fields are read depends on the kind: `file` matters
 * for Parse alone, `items` for AmbiguousPage and RefCycle, and `message` for the kinds other than
 * RefCycle.
 */
#include "wiki_engine/wiki_error.h"

#include <fmt/format.h>

#include "wiki_engine/util/debug_quote.h"
#include "wiki_engine/util/enum_texts.h"

namespace wiki {
namespace {

// ["a", "b"]
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    // The comma goes before every item but the first, so an empty list gives "[]".
    if (i) out += ", ";
    out += quote_debug(items[i]);
  }
  out += "]";
  return out;
}

// Read only in the default case of debug; the kinds with a case of their own there spell their
// name in the format string.
constexpr auto kVariantNames = enum_texts<WikiErrorKind>(
    "Io", "Sql", "Pool", "Parse", "OutsideRoot", "BlockNotFound", "PageNotFound", "AmbiguousPage",
    "RefCycle", "Migration", "Other", "Model", "Import");

}  // namespace

std::string WikiError::display() const {
  switch (kind) {
    case WikiErrorKind::Io:
      return "io error: " + message;
    case WikiErrorKind::Sql:
      return "sqlite error: " + message;
    case WikiErrorKind::Pool:
      return "pool error: " + message;
    case WikiErrorKind::Parse:
      return fmt::format("parse error in {}: {}", file, message);
    case WikiErrorKind::OutsideRoot:
      return "path outside wiki root: " + message;
    case WikiErrorKind::BlockNotFound:
      return "block not found: " + message;
    case WikiErrorKind::PageNotFound:
      return "page not found: " + message;
    case WikiErrorKind::AmbiguousPage:
      return fmt::format("ambiguous page: {} -> {}", message, quoted_list(items));
    case WikiErrorKind::RefCycle:
      return "ref cycle detected: " + quoted_list(items);
    case WikiErrorKind::Migration:
      return "schema migration failed: " + message;
    case WikiErrorKind::Other:
      return "other: " + message;
    // These messages stand alone, without a prefix.
    case WikiErrorKind::Model:
    case WikiErrorKind::Import:
      return message;
  }
  // Reached only by a `kind` value that has no case above.
  return "other: " + message;
}

std::string WikiError::debug() const {
  switch (kind) {
    case WikiErrorKind::Parse:
      // Doubled braces print as single ones: Parse { file: "a.md", msg: "bad" }.
      return fmt::format("Parse {{ file: {}, msg: {} }}", quote_debug(file), quote_debug(message));
    case WikiErrorKind::AmbiguousPage:
      // For this kind `message` holds the target that was looked up and `items` the pages it could
      // mean.
      return fmt::format("AmbiguousPage {{ target: {}, candidates: {} }}", quote_debug(message),
                         quoted_list(items));
    case WikiErrorKind::RefCycle:
      return fmt::format("RefCycle({})", quoted_list(items));
    default:
      // An Io error with the message "x" gives Io("x").
      return fmt::format("{}({})", enum_text(kVariantNames, kind), quote_debug(message));
  }
}

}  // namespace wiki
