#include "wiki_engine/wiki_error.h"

#include <fmt/format.h>

namespace wiki {
namespace {

// A text as a double-quoted literal with quotes and backslashes escaped.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// ["a", "b"]
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += quoted(items[i]);
  }
  out += "]";
  return out;
}

const char* variant_name(WikiErrorKind kind) {
  switch (kind) {
    case WikiErrorKind::Io: return "Io";
    case WikiErrorKind::Sql: return "Sql";
    case WikiErrorKind::Pool: return "Pool";
    case WikiErrorKind::Parse: return "Parse";
    case WikiErrorKind::OutsideRoot: return "OutsideRoot";
    case WikiErrorKind::BlockNotFound: return "BlockNotFound";
    case WikiErrorKind::PageNotFound: return "PageNotFound";
    case WikiErrorKind::AmbiguousPage: return "AmbiguousPage";
    case WikiErrorKind::RefCycle: return "RefCycle";
    case WikiErrorKind::Migration: return "Migration";
    case WikiErrorKind::Other: return "Other";
  }
  return "Other";
}

}  // namespace

std::string WikiError::display() const {
  switch (kind) {
    case WikiErrorKind::Io: return "io error: " + message;
    case WikiErrorKind::Sql: return "sqlite error: " + message;
    case WikiErrorKind::Pool: return "pool error: " + message;
    case WikiErrorKind::Parse: return fmt::format("parse error in {}: {}", file, message);
    case WikiErrorKind::OutsideRoot: return "path outside wiki root: " + message;
    case WikiErrorKind::BlockNotFound: return "block not found: " + message;
    case WikiErrorKind::PageNotFound: return "page not found: " + message;
    case WikiErrorKind::AmbiguousPage:
      return fmt::format("ambiguous page: {} -> {}", message, quoted_list(items));
    case WikiErrorKind::RefCycle: return "ref cycle detected: " + quoted_list(items);
    case WikiErrorKind::Migration: return "schema migration failed: " + message;
    case WikiErrorKind::Other: return "other: " + message;
  }
  return "other: " + message;
}

std::string WikiError::debug() const {
  switch (kind) {
    case WikiErrorKind::Parse:
      return fmt::format("Parse {{ file: {}, msg: {} }}", quoted(file), quoted(message));
    case WikiErrorKind::AmbiguousPage:
      return fmt::format("AmbiguousPage {{ target: {}, candidates: {} }}", quoted(message),
                         quoted_list(items));
    case WikiErrorKind::RefCycle:
      return fmt::format("RefCycle({})", quoted_list(items));
    default:
      return fmt::format("{}({})", variant_name(kind), quoted(message));
  }
}

}  // namespace wiki
