// The `pages` table: every statement the engine runs on this table alone,
// and the reader of its rows, so that a change of its columns is made
// here. Joins that serve one job (reference resolution, the full-text
// rows) stay with that job.
#pragma once

#include "wiki_engine/records/page.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace pages_table {

inline constexpr char kSelectAll[] = "SELECT * FROM pages ORDER BY id";
inline constexpr char kSelectById[] = "SELECT * FROM pages WHERE id = ?";
inline constexpr char kSelectIds[] = "SELECT id FROM pages";
// A sync's view of every page: its hash and the stamp of its file (NULL
// until a sync or save of this version wrote one).
inline constexpr char kSelectSyncState[] =
    "SELECT id, content_hash, stat_size, stat_mtime_ns, stat_ctime_ns, stat_inode, "
    "stat_checked_ns FROM pages";
inline constexpr char kSelectSyncStateById[] =
    "SELECT id, content_hash, stat_size, stat_mtime_ns, stat_ctime_ns, stat_inode, "
    "stat_checked_ns FROM pages WHERE id = ?";
// A file read again and found as indexed: its new stamp, unless another
// writer has indexed other bytes meanwhile.
inline constexpr char kUpdateStamp[] =
    "UPDATE pages SET stat_size = ?, stat_mtime_ns = ?, stat_ctime_ns = ?, stat_inode = ?, "
    "stat_checked_ns = ? WHERE id = ? AND content_hash = ?";
inline constexpr char kSelectHashById[] = "SELECT content_hash FROM pages WHERE id = ?";
inline constexpr char kSelectTitleById[] = "SELECT title FROM pages WHERE id = ?";
inline constexpr char kSelectIsEmpty[] = "SELECT NOT EXISTS (SELECT 1 FROM pages)";
inline constexpr char kInsert[] =
    "INSERT INTO pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, "
    "has_unanchored_blocks, parse_error, indexed_at, stat_size, stat_mtime_ns, stat_ctime_ns, "
    "stat_inode, stat_checked_ns)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The reference graph: a page node's label and kind.
inline constexpr char kSelectGraphNode[] =
    "SELECT title, COALESCE(kind, 'page') FROM pages WHERE id = ?";
inline constexpr char kDeleteById[] = "DELETE FROM pages WHERE id = ?";
inline constexpr char kDeleteAll[] = "DELETE FROM pages";

// Unified search: the candidate pages, joined as "head [WHERE kind [AND
// text]] order" (page_search.cc).
// The candidates are a superset of the pages the exact rule keeps:
// - a kind text that names the kind asked for is stored as that text;
// - the match text is built in SQL from the stored columns. The stored
//   front matter is the JSON writer's compact form, which reads back to the
//   same text, so it is the text page_match_text writes. SQLite's lower()
//   folds ASCII letters only, which is the full mapping for ASCII text; a
//   page with any other character (more bytes than characters in valid
//   UTF-8) is lowered by wiki_lower (lower_text.h), the full mapping, so
//   a wiki of such pages reads whole only the pages that match.
inline constexpr char kSelectSearchHead[] = "SELECT * FROM pages";
inline constexpr char kSearchKindIs[] = "kind = ?";
inline constexpr char kSearchTextMayHold[] =
    "instr(CASE WHEN length(title) <> length(CAST(title AS BLOB))"
    " OR length(id) <> length(CAST(id AS BLOB))"
    " OR length(frontmatter) <> length(CAST(frontmatter AS BLOB))"
    " THEN wiki_lower(title || char(10) || id || char(10) || COALESCE(frontmatter, 'null'))"
    " ELSE lower(title || char(10) || id || char(10) || COALESCE(frontmatter, 'null')) END, ?)"
    " > 0";
inline constexpr char kSearchOrder[] = " ORDER BY id";
// Health report and counts.
inline constexpr char kSelectIdsAndTitles[] = "SELECT id, title FROM pages";
inline constexpr char kSelectUnanchored[] =
    "SELECT * FROM pages\n"
    "WHERE has_unanchored_blocks = 1 OR parse_error IS NOT NULL\n"
    "ORDER BY id";
inline constexpr char kCount[] = "SELECT COUNT(*) FROM pages";
inline constexpr char kCountUnanchored[] =
    "SELECT COUNT(*) FROM pages WHERE has_unanchored_blocks = 1";
inline constexpr char kCountOfKind[] = "SELECT COUNT(*) FROM pages WHERE kind = ?";

}  // namespace pages_table

// Reads the columns by name, so any query whose result has those column
// names can use it; extra columns are ignored. A missing column or a value
// of the wrong type fails the whole row; a kind text that matches no kind
// never does (the page has no kind), nor does broken front matter JSON.
WikiResult<Page> page_from_row(const Row& row);

}  // namespace wiki
