#include "query/page_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "store/pages_table.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/cjk_text.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

// A needle most pages hold is found among the first pages by id; one that
// few or none hold would have the test read every page. So the test reads
// the first kWalkPages pages, and the text index finds the rest.
constexpr int64_t kWalkPages = 400;

constexpr char kNthId[] = "SELECT id FROM pages ORDER BY id LIMIT 1 OFFSET ?";
constexpr char kUpToId[] = "id <= ?";
constexpr char kAfterId[] = "id > ?";

// The page text indexes (migrations.cc) hold the match text lowered as
// the needle is: every page whose text holds the needle is among what
// they find for it.
constexpr char kTrigramsHold[] = "rowid IN (SELECT rowid FROM fts_pages WHERE fts_pages MATCH ?)";
constexpr char kPairsHold[] =
    "rowid IN (SELECT rowid FROM fts_pages_cjk WHERE fts_pages_cjk MATCH ?)";

// The trigram index finds texts of three characters or more only.
constexpr size_t kTrigramChars = 3;

// Which index finds the pages that may hold a needle, and its query.
struct IndexedText {
  const char* condition = nullptr;  // none: no index reaches the needle
  std::string match;
};

IndexedText indexed_text(std::string_view needle) {
  if (utf8_prefix(needle, kTrigramChars - 1).size() < needle.size()) {
    return {kTrigramsHold, fts_phrase(needle)};
  }
  // One or two characters, all of them CJK: the query of their run.
  const std::vector<CjkPiece> pieces = cjk_pieces(needle);
  if (pieces.size() == 1 && pieces.front().cjk) {
    return {kPairsHold, *split_full_text(fts_phrase(needle)).runs};
  }
  return {};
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

std::string candidates_sql(bool has_kind, bool has_needle, Span span, const char* indexed) {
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
  if (span == Span::kIndexed) add(indexed);
  return sql + pages_table::kSearchOrder;
}

struct PageSearch {
  Connection& conn;
  const std::optional<std::string>& page_kind;
  std::string_view needle;
  IndexedText indexed;
  uint32_t limit;
  std::vector<Page> pages;
};

// Adds the matching candidates of `span` (`bound` its page id) to the
// search until the limit.
WikiResult<void> read_candidates(PageSearch& search, Span span, const std::string& bound) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, search.conn.prepare(candidates_sql(
                                            search.page_kind.has_value(), !search.needle.empty(),
                                            span, search.indexed.condition)));
  int next = 1;
  if (span != Span::kAll) WIKI_TRY(stmt.bind(next++, bound));
  if (search.page_kind) WIKI_TRY(stmt.bind(next++, *search.page_kind));
  if (!search.needle.empty()) WIKI_TRY(stmt.bind(next++, search.needle));
  if (span == Span::kIndexed) WIKI_TRY(stmt.bind(next++, search.indexed.match));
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
  PageSearch search{conn, page_kind, needle, indexed_text(needle), limit, {}};
  std::optional<std::string> bound;
  if (search.indexed.condition) {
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
