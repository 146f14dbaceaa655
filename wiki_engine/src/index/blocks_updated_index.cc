/*
 * Creates the newest-first index on blocks by change time, unless it already exists.
 */
#include "index/blocks_updated_index.h"

namespace wiki {

WikiResult<void> ensure_blocks_updated_index(Connection& conn) {
  return conn.exec("CREATE INDEX IF NOT EXISTS idx_blocks_updated ON blocks(updated_at DESC)");
}

}  // namespace wiki
