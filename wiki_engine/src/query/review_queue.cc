#include "wiki_engine/query/review_queue.h"

#include <string>

#include "sqlite/collect_rows.h"
#include "store/review_history_table.h"
#include "wiki_engine/query/query_pages.h"

namespace wiki {
namespace {

constexpr char kQueueNotApproved[] =
    "SELECT b.id FROM blocks b LEFT JOIN block_meta m ON m.block_id = b.id"
    " WHERE m.block_id IS NULL OR m.verification != 'approved'"
    " ORDER BY b.updated_at DESC LIMIT 200";
constexpr char kQueueUnreviewed[] =
    "SELECT b.id FROM blocks b LEFT JOIN block_meta m ON m.block_id = b.id"
    " WHERE m.block_id IS NULL OR m.verification = 'unreviewed'"
    " ORDER BY b.updated_at DESC LIMIT 200";
// Few blocks carry one decided status, so their metadata rows are found
// by it and sorted, rather than every block walked newest first for them.
// Within one time the rowid keeps the order that walk gives.
constexpr char kQueueByStatus[] =
    "SELECT b.id FROM block_meta m CROSS JOIN blocks b ON b.id = m.block_id"
    " WHERE m.verification = ? ORDER BY b.updated_at DESC, b.rowid LIMIT 200";
WikiResult<std::vector<std::string>> queued_ids(Connection& conn,
                                                std::optional<std::string_view> status) {
  const char* sql = !status                   ? kQueueNotApproved
                    : *status == "unreviewed" ? kQueueUnreviewed
                                              : kQueueByStatus;
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  if (sql == kQueueByStatus) WIKI_TRY(stmt.bind(1, *status));
  return collect_readable_rows(stmt, [](const Row& row) { return row.text(0); });
}

}  // namespace

WikiResult<std::vector<Block>> list_review_queue(const WikiIndex& index,
                                                 std::optional<std::string_view> status) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  // The ids are read in full, and their statement released, before the
  // blocks are loaded on the same connection.
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> ids, queued_ids(conn.get(), status));
  std::vector<Block> blocks;
  blocks.reserve(ids.size());
  for (const std::string& id : ids) {
    WIKI_ASSIGN_OR_RETURN(Block block, get_block(conn.get(), id, false));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

WikiResult<std::vector<ReviewHistoryEntry>> list_review_history(const WikiIndex& index,
                                                                std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(review_history_table::kSelectLatestByBlock));
  WIKI_TRY(stmt.bind(1, block_id));
  return collect_readable_rows(stmt, review_history_entry_from_row);
}

}  // namespace wiki
