#include "query/page_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "store/pages_table.h"
#include "store/speed_indexes.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

// A needle most pages hold is found among the first pages by id; one that
// few or none hold would have the test read every page. So the test reads
// the first kWalkPages pages, and the text index finds the rest.
constexpr int64_t kWalkPages = 400;

// The trigram index finds texts of three characters or more only.
constexpr size_t kIndexedChars = 3;

constexpr char kNthId[] = "SELECT id FROM pages ORDER BY id LIMIT 1 OFFSET ?";
constexpr char kUpToId[] = "id <= ?";
constexpr char kAfterId[] = "id > ?";

// The pages the trigram index fts_pages finds for a phrase of the needle:
// it holds the match text (migrations.cc) with letters folded, so every
// ASCII page whose text holds the needle. The pages beyond ASCII, whose
// lower-cased text SQL cannot build, stay candidates.
const std::string& indexed_text() {
  static const std::string sql = std::string(
                                     "rowid IN (SELECT rowid FROM fts_pages WHERE fts_pages MATCH ?"
                                     " UNION SELECT rowid FROM pages WHERE ") +
                                 kPagesNonAscii + ")";
  return sql;
}

bool page_matches(const Page& page, const std::optional<std::string>& page_kind,
                  std::string_view needle) {
  if (page_kind && (!page.kind || to_text(*page.kind) != *page_kind)) return false;
  return needle.empty() || contains_lowered(page_match_text(page), needle);
}

// Which pages by id a read takes, and how.
enum class Span {
  kAll,      // every page
  kUpTo,     // the walked pages: ids up to a bound
  kIndexed,  // the pages after that bound, through the text index
};

std::string candidates_sql(bool has_kind, bool has_needle, Span span) {
  std::string sql = pages_table::kSelectSearchHead;
  const char* joint = " WHERE ";
  auto add = [&](std::string_view condition) {
    sql += joint;
    sql += condition;
    joint = " AND ";
  };
  if (span == Span::kUpTo) add(kUpToId);
  if (span == Span::kIndexed) add(kAfterId);
  if (has_kind) add(pages_table::kSearchKindIs);
  if (has_needle) add(pages_table::kSearchTextMayHold);
  if (span == Span::kIndexed) add(indexed_text());
  return sql + pages_table::kSearchOrder;
}

struct PageSearch {
  Connection& conn;
  const std::optional<std::string>& page_kind;
  std::string_view needle;
  uint32_t limit;
  std::vector<Page> pages;
};

// Adds the matching candidates of `span` (`bound` its page id) to the
// search until the limit.
WikiResult<void> read_candidates(PageSearch& search, Span span, const std::string& bound) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        search.conn.prepare(candidates_sql(search.page_kind.has_value(),
                                                           !search.needle.empty(), span)));
  int next = 1;
  if (span != Span::kAll) WIKI_TRY(stmt.bind(next++, bound));
  if (search.page_kind) WIKI_TRY(stmt.bind(next++, *search.page_kind));
  if (!search.needle.empty()) WIKI_TRY(stmt.bind(next++, search.needle));
  if (span == Span::kIndexed) WIKI_TRY(stmt.bind(next++, fts_phrase(search.needle)));
  while (search.pages.size() < search.limit) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) break;
    WIKI_ASSIGN_OR_RETURN(Page page, page_from_row(stmt.row()));
    if (page_matches(page, search.page_kind, search.needle)) {
      search.pages.push_back(std::move(page));
    }
  }
  return {};
}

// The id of the last walked page; none when the wiki has no more pages
// than a walk reads.
WikiResult<std::optional<std::string>> walk_bound(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kNthId));
  WIKI_TRY(stmt.bind(1, kWalkPages - 1));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return std::optional<std::string>();
  WIKI_ASSIGN_OR_RETURN(std::string id, stmt.row().text(0));
  return std::optional<std::string>(std::move(id));
}

}  // namespace

WikiResult<std::vector<Page>> search_pages(Connection& conn,
                                           const std::optional<std::string>& page_kind,
                                           std::string_view needle, uint32_t limit) {
  PageSearch search{conn, page_kind, needle, limit, {}};
  const bool indexable = utf8_prefix(needle, kIndexedChars - 1).size() < needle.size();
  std::optional<std::string> bound;
  if (indexable) {
    WIKI_ASSIGN_OR_RETURN(bound, walk_bound(conn));
  }
  if (!bound) {
    WIKI_TRY(read_candidates(search, Span::kAll, ""));
    return std::move(search.pages);
  }
  WIKI_TRY(read_candidates(search, Span::kUpTo, *bound));
  if (search.pages.size() < limit) WIKI_TRY(read_candidates(search, Span::kIndexed, *bound));
  return std::move(search.pages);
}

}  // namespace wiki
