#include "wiki_engine/indexer/resolve.h"

#include <algorithm>
#include <iterator>

#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/sqlite/statement_cache.h"

namespace wiki {
namespace {

// Every reference with its stored target split at the first "#": the page
// part, and the fragment (the whole target when there is no "#", as
// instr gives 0 then).
constexpr std::string_view kSplitRefs = R"sql(
    SELECT id, kind,
      CASE WHEN instr(target, '#') > 0
        THEN substr(target, 1, instr(target, '#') - 1) ELSE target END AS page,
      substr(target, instr(target, '#') + 1) AS frag
    FROM refs)sql";

// The flag of one split reference `s`: the rule in resolve.h, stated once
// for every update below. The title test names the NOCASE collation first
// so the title index can be used; the exact comparison after it keeps the
// match byte for byte.
constexpr std::string_view kFlag = R"sql(CASE
    WHEN s.kind IN ('tag', 'media') THEN 1
    WHEN s.kind IN ('block_ref', 'embed') AND substr(s.frag, 1, 2) = 'b-'
      THEN EXISTS (SELECT 1 FROM blocks WHERE id = s.frag)
    WHEN s.kind = 'block_ref' THEN 0
    WHEN s.kind IN ('page_link', 'heading', 'embed') THEN
      CASE WHEN instr(s.page, '/') > 0
        THEN EXISTS (SELECT 1 FROM pages WHERE id =
               CASE WHEN substr(s.page, -3) = '.md' THEN s.page ELSE s.page || '.md' END)
        ELSE EXISTS (SELECT 1 FROM pages WHERE id IN (
               'pages/' || s.page || '.md', 'concepts/' || s.page || '.md',
               'sources/' || s.page || '.md', 'daily/' || s.page || '.md',
               'raw/' || s.page || '.md'))
          OR EXISTS (SELECT 1 FROM pages
                     WHERE title = s.page COLLATE NOCASE AND title = s.page)
      END
    ELSE 0
  END)sql";

// One statement over the references `filter` keeps, so resolving costs one
// pass however many rows it covers. Only rows whose flag changes are
// written.
std::string update_sql(std::string_view with, std::string_view filter) {
  std::string sql(with);
  sql += "\nUPDATE refs SET resolved = r.flag\nFROM (\n  SELECT s.id, ";
  sql += kFlag;
  sql += " AS flag\n  FROM (";
  sql += kSplitRefs;
  sql += "\n  ) AS s\n  ";
  sql += filter;
  sql += "\n) AS r\nWHERE refs.id = r.id AND refs.resolved IS NOT r.flag";
  return sql;
}

// The references a change to the pages in the JSON array ?1 can affect:
// their own, those whose page part is one of the names in the array ?2,
// and the block references whose fragment is one of the block ids in the
// array ?3. Of the pages' own references only the unresolved ones: a row
// the change wrote anew starts unresolved, and a row it kept, resolved
// before, stays so unless what it names changed, which the other parts
// find. A target in the range from "<name>#" to "<name>$" is exactly
// one starting with "<name>#". Each part is an index lookup per element:
// the fragment one writes the expression and the kind test of
// idx_refs_block_fragment.
constexpr std::string_view kTouchedByPages = R"sql(
WITH changed(page_id) AS (SELECT value FROM json_each(?1)),
names(name) AS (SELECT value FROM json_each(?2)),
touched(id) AS (
  SELECT refs.id FROM changed JOIN blocks ON blocks.page_id = changed.page_id
  JOIN refs ON refs.src_block = blocks.id WHERE +refs.resolved = 0
  UNION ALL
  SELECT refs.id FROM names JOIN refs ON refs.target = names.name
  UNION ALL
  SELECT refs.id FROM names JOIN refs
  ON refs.target >= names.name || '#' AND refs.target < names.name || '$'
  UNION ALL
  SELECT refs.id FROM refs
  WHERE substr(refs.target, instr(refs.target, '#') + 1) IN (SELECT value FROM json_each(?3))
    AND refs.kind IN ('block_ref', 'embed')))sql";

const std::string& resolve_all_sql() {
  static const std::string sql = update_sql("", "");
  return sql;
}

const std::string& resolve_pages_sql() {
  static const std::string sql = update_sql(kTouchedByPages, "WHERE s.id IN touched");
  return sql;
}

std::string_view without_md(std::string_view text) {
  return text.ends_with(".md") ? text.substr(0, text.size() - 3) : text;
}

std::string_view file_name(std::string_view page_id) {
  const size_t slash = page_id.rfind('/');
  return slash == std::string_view::npos ? page_id : page_id.substr(slash + 1);
}

// Block ids held before or after but not both: only references to these
// can change. Ids held both times keep their blocks.
std::vector<std::string> changed_block_ids(std::vector<std::string> before,
                                           std::vector<std::string> after) {
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::vector<std::string> changed;
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                std::back_inserter(changed));
  return changed;
}

}  // namespace

WikiResult<void> resolve_refs(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(resolve_all_sql()));
  return stmt.run();
}

WikiResult<PageRefTargets> read_page_ref_targets(Connection& conn, std::string_view page_id) {
  StatementCache statements(conn);
  PageRefTargets targets;
  {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(pages_table::kSelectTitleById));
    WIKI_TRY(stmt->bind(1, page_id));
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    if (has_row) {
      WIKI_ASSIGN_OR_RETURN(std::string title, stmt->row().text(0));
      targets.title = std::move(title);
    }
  }
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(blocks_table::kSelectIdsByPage));
  WIKI_TRY(stmt->bind(1, page_id));
  WIKI_ASSIGN_OR_RETURN(targets.block_ids,
                        collect_rows(*stmt, [](const Row& row) { return row.text(0); }));
  return targets;
}

WikiResult<void> resolve_page_refs(Connection& conn, std::string_view page_id,
                                   const PageRefTargets& before, const PageRefTargets& after) {
  const PageRefChange change{std::string(page_id), before, after};
  return resolve_changed_pages(conn, std::span(&change, 1));
}

WikiResult<void> resolve_changed_pages(Connection& conn, std::span<const PageRefChange> changes) {
  std::vector<std::string> pages, names, block_ids;
  for (const PageRefChange& change : changes) {
    const std::string_view id = change.page_id;
    pages.emplace_back(id);
    // A page that was there before and after under the same title names
    // the same as before: only its own references and its blocks count.
    // Otherwise the names a page part can give the page count too: the id
    // as written, the id without ".md" (".md" is added to a path without
    // it), the file name without ".md" (a name without "/" is looked up in
    // the folders) and the titles. A name that cannot reach the page only
    // costs a lookup.
    if (!change.before.title || change.before.title != change.after.title) {
      for (std::string_view name : {id, without_md(id), without_md(file_name(id))}) {
        names.emplace_back(name);
      }
      for (const PageRefTargets* targets : {&change.before, &change.after}) {
        if (targets->title) names.push_back(*targets->title);
      }
    }
    std::vector<std::string> changed =
        changed_block_ids(change.before.block_ids, change.after.block_ids);
    block_ids.insert(block_ids.end(), std::make_move_iterator(changed.begin()),
                     std::make_move_iterator(changed.end()));
  }
  for (std::vector<std::string>* list : {&pages, &names, &block_ids}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  StatementCache statements(conn);
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(resolve_pages_sql()));
  WIKI_TRY(
      stmt->bind_all(json_text_array(pages), json_text_array(names), json_text_array(block_ids)));
  return stmt->run();
}

}  // namespace wiki
