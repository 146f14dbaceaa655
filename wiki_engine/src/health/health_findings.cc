#include "wiki_engine/health/health_findings.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "store/refs_table.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

// Sorted by page id and line once read (dead_refs_in_order): SQLite's sort
// of every dead reference with its texts costs more than reading them.
constexpr char kDeadRefs[] =
    "SELECT r.kind, r.target, r.raw_text, b.id AS src_block_id, b.page_id, b.src_line\n"
    "  FROM refs r\n"
    "  JOIN blocks b ON b.id = r.src_block\n"
    "  WHERE r.resolved = 0";

// A block is an orphan when no resolved reference targets its id whole, nor
// as the text after the target's first "#". The walk runs newest first on
// idx_blocks_updated and stops at the limit, looking each block up: by
// target for the whole id, and through idx_refs_target_tail for the text
// after the first "#". A target whose text after its first "#" is the id
// ends with the id, so its tail (the text after its last "#") is the id's
// own tail; the index finds those by the tail, letter case ignored, and
// the exact test keeps the right ones. The unary "+"s keep the planner off
// idx_refs_unresolved, which would fetch the references one index entry
// at a time.
const std::string& orphans_sql() {
  static const std::string sql = [] {
    std::string id_tail = refs_table::kTargetTail;
    for (size_t at = id_tail.find("target"); at != std::string::npos;
         at = id_tail.find("target", at)) {
      id_tail.replace(at, 6, "b.id");
    }
    return std::string(
               "SELECT b.*\n"
               "  FROM blocks b\n"
               "  WHERE NOT EXISTS (SELECT 1 FROM refs r WHERE r.target = +b.id AND +r.resolved = "
               "1)\n"
               "  AND NOT EXISTS (SELECT 1 FROM refs WHERE ") +
           refs_table::kTargetHasHash + " AND " + refs_table::kTargetTail + " = " + id_tail +
           " COLLATE NOCASE\n"
           "    AND substr(target, instr(target, '#') + 1) = b.id AND +resolved = 1)\n"
           "  ORDER BY b.updated_at DESC\n"
           "  LIMIT ?";
  }();
  return sql;
}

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
  WIKI_ASSIGN_OR_RETURN(std::vector<DeadRef> refs,
                        collect_readable_rows(stmt, dead_ref_from_row, "dead reference"));
  // Page ids compare byte by byte, as SQLite's BINARY order does.
  std::stable_sort(refs.begin(), refs.end(), [](const DeadRef& a, const DeadRef& b) {
    return std::tie(a.src_page, a.src_line) < std::tie(b.src_page, b.src_line);
  });
  return refs;
}

WikiResult<std::vector<Block>> find_orphans(const WikiIndex& index, uint32_t limit) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(orphans_sql()));
  WIKI_TRY(stmt.bind(1, static_cast<int64_t>(limit)));
  return collect_readable_rows(stmt, block_from_row, "orphan block");
}

WikiResult<std::vector<Page>> list_unanchored_pages(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(pages_table::kSelectUnanchored));
  return collect_readable_rows(stmt, page_from_row, "unanchored page");
}

}  // namespace wiki
