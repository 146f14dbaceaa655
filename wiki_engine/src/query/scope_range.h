// The page ids a scope (a prefix, ASCII letter case ignored) can take, as a
// range of the binary order that an index on the ids walks. Every id the
// prefix matches lies in [low, high): the lowest spelling of the prefix has
// each ASCII letter upper-cased, every other spelling sorts below the
// prefix lower-cased followed by a 0xFF byte, which no UTF-8 text holds.
// The range also holds ids the prefix does not match, so a query keeps
// its LIKE test and uses the range to read fewer rows.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

struct ScopeRange {
  std::string low;   // inclusive
  std::string high;  // exclusive
};

ScopeRange scope_range(std::string_view prefix);

}  // namespace wiki
