#include "health/health_findings.h"

#include <string>

#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

constexpr char kDeadRefs[] =
    "SELECT r.kind, r.target, r.raw_text, b.id AS src_block_id, b.page_id, b.src_line\n"
    "  FROM refs r\n"
    "  JOIN blocks b ON b.id = r.src_block\n"
    "  WHERE r.resolved = 0\n"
    "  ORDER BY b.page_id, b.src_line";

// A block is an orphan when no resolved reference targets its id whole, nor
// as the text after the target's first "#". The walk runs newest first on
// idx_blocks_updated and stops at the limit. The whole-id test looks each
// block up by target; the fragment set is built once from one scan of the
// references, so every resolved reference is still read and one that
// cannot be read fails the search. The unary "+"s keep the planner off
// idx_refs_unresolved and idx_refs_target_tail (whose condition the "#"
// test would otherwise match), which would fetch the references one index
// entry at a time.
constexpr char kOrphans[] =
    "SELECT b.*\n"
    "  FROM blocks b\n"
    "  WHERE NOT EXISTS (SELECT 1 FROM refs r WHERE r.target = +b.id AND +r.resolved = 1)\n"
    "  AND b.id NOT IN (SELECT substr(target, instr(target, '#') + 1) FROM refs\n"
    "    WHERE +resolved = 1 AND +instr(target, '#') > 0)\n"
    "  ORDER BY b.updated_at DESC\n"
    "  LIMIT ?";

WikiResult<DeadRef> dead_ref_from_row(const Row& row) {
  DeadRef ref;
  WIKI_ASSIGN_OR_RETURN(ref.src_block_id, row.text("src_block_id"));
  WIKI_ASSIGN_OR_RETURN(ref.src_page, row.text("page_id"));
  WIKI_ASSIGN_OR_RETURN(int64_t line, row.int64("src_line"));
  ref.src_line = static_cast<uint32_t>(line);
  WIKI_ASSIGN_OR_RETURN(ref.target, row.text("target"));
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  ref.kind = parse_ref_kind(kind).value_or(RefKind::BlockRef);
  WIKI_ASSIGN_OR_RETURN(ref.raw_text, row.text("raw_text"));
  return ref;
}

}  // namespace

WikiResult<std::vector<DeadRef>> find_dead_refs(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kDeadRefs));
  return collect_readable_rows(stmt, dead_ref_from_row, "dead reference");
}

WikiResult<std::vector<Block>> find_orphans(const WikiIndex& index, uint32_t limit) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kOrphans));
  WIKI_TRY(stmt.bind(1, static_cast<int64_t>(limit)));
  return collect_readable_rows(stmt, block_from_row, "orphan block");
}

WikiResult<std::vector<Page>> list_unanchored_pages(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(pages_table::kSelectUnanchored));
  return collect_readable_rows(stmt, page_from_row, "unanchored page");
}

}  // namespace wiki
