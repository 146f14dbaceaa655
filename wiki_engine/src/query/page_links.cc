#include "wiki_engine/query/page_links.h"

#include <algorithm>
#include <set>

#include "sqlite/collect_rows.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/syntax/inline_refs.h"

namespace wiki {
namespace {

// Caller text goes into LIKE patterns escaped, so "%" and "_" in a page or
// block id match only themselves.
constexpr char kPagesByTarget[] =
    "SELECT DISTINCT b.page_id FROM refs r JOIN blocks b ON b.id = r.src_block "
    "WHERE r.target = ?1 OR r.target LIKE ?2 ESCAPE '\\'";
// A target in the range from "<form>#" to "<form>$" is exactly one that
// starts with "<form>#": two ranges of the target index, where a LIKE
// (which ignores case) would read every reference of the wiki. A link
// whose text names the page gives a stored target that begins with one of
// its forms in the same letter case, so no page with such a link is lost.
constexpr char kPagesByFormOrFragment[] =
    "SELECT DISTINCT b.page_id FROM refs r JOIN blocks b ON b.id = r.src_block "
    "WHERE r.target = ?1 OR (r.target >= ?1 || '#' AND r.target < ?1 || '$')";
constexpr char kCountByTarget[] =
    "SELECT COUNT(*) FROM refs WHERE target = ?1 OR target LIKE ?2 ESCAPE '\\'";

std::string like_literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Pages of the rows `stmt` gives, added to `pages`.
WikiResult<void> add_pages(Statement& stmt, std::set<std::string>& pages) {
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> found,
                        collect_rows(stmt, [](const Row& row) { return row.text(0); }));
  pages.insert(found.begin(), found.end());
  return {};
}

}  // namespace

std::vector<std::string> page_link_forms(std::string_view page_id) {
  std::string full(page_id);
  std::replace(full.begin(), full.end(), '\\', '/');
  const size_t first = full.find_first_not_of('/');
  if (first == std::string::npos) {
    full.clear();
  } else {
    full = full.substr(first, full.find_last_not_of('/') - first + 1);
  }
  std::set<std::string> forms = {full, strip_md_suffixes(full)};
  const std::string_view name = std::string_view(full).substr(full.rfind('/') + 1);
  if (!name.empty()) {
    // The stem drops the last extension only: "x.tar.md" gives "x.tar".
    const size_t dot = name.rfind('.');
    forms.insert(
        std::string(dot == 0 || dot == std::string_view::npos ? name : name.substr(0, dot)));
  }
  return {forms.begin(), forms.end()};
}

WikiResult<std::vector<std::string>> pages_referring_to_block(Connection& conn,
                                                              std::string_view block_id) {
  StatementCache statements(conn);
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kPagesByTarget));
  WIKI_TRY(stmt->bind_all(block_id, "%#" + like_literal(block_id)));
  std::set<std::string> pages;
  WIKI_TRY(add_pages(*stmt, pages));
  return std::vector<std::string>(pages.begin(), pages.end());
}

WikiResult<std::vector<std::string>> pages_linking_to(Connection& conn,
                                                      const std::vector<std::string>& forms) {
  StatementCache statements(conn);
  std::set<std::string> pages;
  for (const std::string& form : forms) {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kPagesByFormOrFragment));
    WIKI_TRY(stmt->bind(1, form));
    WIKI_TRY(add_pages(*stmt, pages));
  }
  return std::vector<std::string>(pages.begin(), pages.end());
}

WikiResult<uint64_t> count_inbound_refs(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  StatementCache statements(conn.get());
  uint64_t total = 0;
  for (const std::string& form : page_link_forms(page_id)) {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kCountByTarget));
    WIKI_TRY(stmt->bind_all(form, like_literal(form) + "#%"));
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    if (!has_row) continue;
    WIKI_ASSIGN_OR_RETURN(int64_t count, stmt->row().int64(0));
    total += static_cast<uint64_t>(count);
  }
  return total;
}

}  // namespace wiki
