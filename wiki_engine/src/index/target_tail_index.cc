/*
 * Creates an index on refs when missing; a comparison must also use NOCASE for SQLite to search
 * through it.
 */
#include "index/target_tail_index.h"

#include <string>

#include "index/refs_table.h"

namespace wiki {

WikiResult<void> ensure_target_tail_index(Connection& conn) {
  static const std::string sql =
      std::string("CREATE INDEX IF NOT EXISTS idx_refs_target_tail ON refs(") +
      refs_table::kTargetTail + " COLLATE NOCASE)";
  return conn.exec(sql);
}

}  // namespace wiki
