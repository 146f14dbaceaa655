/*
 * Turns a scope prefix into two index bounds: "Daily/a" gives low "DAILY/A" and high "daily/a"
 * followed by a 0xFF byte.
 */
#include "query/scope_range.h"

namespace wiki {

ScopeRange scope_range(std::string_view prefix) {
  ScopeRange range{std::string(prefix), std::string(prefix)};
  for (char& c : range.low) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (char& c : range.high) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  range.high += '\xFF';
  return range;
}

}  // namespace wiki
