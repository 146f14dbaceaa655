/*
 * Builds the SQL condition and binds its parameters, which must stay in step: ?1 is the target, ?2
 * its tail, ?3 the LIKE pattern.
 */
#include "indexer/target_suffix.h"

#include "sqlite/like_pattern.h"
#include "store/refs_table.h"

namespace wiki {

const std::string& target_or_suffix_condition() {
  static const std::string sql = std::string("(r.target = ?1 OR (") + refs_table::kTargetHasHash +
                                 " AND " + refs_table::kTargetTail +
                                 " = ?2 COLLATE NOCASE AND r.target LIKE ?3 ESCAPE '\\'))";
  return sql;
}

WikiResult<void> bind_target_or_suffix(Statement& stmt, std::string_view target) {
  const size_t last_hash = target.rfind('#');
  // "a#b" has the tail "b"; without a '#' the whole target is the tail.
  const std::string_view tail =
      last_hash == std::string_view::npos ? target : target.substr(last_hash + 1);
  WIKI_TRY(stmt.bind(1, target));
  WIKI_TRY(stmt.bind(2, tail));
  return stmt.bind(3, "%#" + escape_like(target));
}

}  // namespace wiki
