// The test "a reference's target is X, or ends with '#' and X" shared by
// the backlinks and the neighbourhood walk. The exact comparison is byte for
// byte; the suffix one ignores ASCII letter case, as LIKE does, and takes
// the "%" and "_" of X literally. Both are index lookups: the suffix one
// through the target's tail (refs_table.h), which the two sides of a match
// share.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// An SQL condition over `refs r` with the parameters ?1 to ?3.
const std::string& target_or_suffix_condition();

// Binds X to the parameters of the condition.
WikiResult<void> bind_target_or_suffix(Statement& stmt, std::string_view target);

}  // namespace wiki
