#include "query/page_search.h"

#include <string>
#include <utility>

#include "store/pages_table.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

bool page_matches(const Page& page, const std::optional<std::string>& page_kind,
                  std::string_view needle) {
  if (page_kind && (!page.kind || to_text(*page.kind) != *page_kind)) return false;
  return needle.empty() || contains_lowered(page_match_text(page), needle);
}

}  // namespace

WikiResult<std::vector<Page>> search_pages(Connection& conn,
                                           const std::optional<std::string>& page_kind,
                                           std::string_view needle, uint32_t limit) {
  std::string sql = pages_table::kSelectSearchHead;
  if (page_kind) sql += std::string(" WHERE ") + pages_table::kSearchKindIs;
  if (!needle.empty())
    sql += std::string(page_kind ? " AND " : " WHERE ") + pages_table::kSearchTextMayHold;
  sql += pages_table::kSearchOrder;
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  int next = 1;
  if (page_kind) WIKI_TRY(stmt.bind(next++, *page_kind));
  if (!needle.empty()) WIKI_TRY(stmt.bind(next++, needle));
  std::vector<Page> pages;
  while (pages.size() < limit) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) break;
    WIKI_ASSIGN_OR_RETURN(Page page, page_from_row(stmt.row()));
    if (page_matches(page, page_kind, needle)) pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace wiki
