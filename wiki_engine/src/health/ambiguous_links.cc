#include "wiki_engine/health/ambiguous_links.h"

#include <unordered_map>
#include <utility>

#include "sqlite/collect_rows.h"
#include "store/pages_table.h"

namespace wiki {
namespace {

// A link with a heading is indexed as kind "heading"; it names its page
// just as a bare link does.
constexpr char kPageLinks[] =
    "SELECT r.target, r.raw_text, b.id AS src_block_id, b.page_id, b.src_line\n"
    "  FROM refs r\n"
    "  JOIN blocks b ON b.id = r.src_block\n"
    "  WHERE r.kind IN ('page_link', 'heading')\n"
    "  ORDER BY b.page_id, b.src_line";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

using TitleMap = std::unordered_map<std::string, std::vector<std::string>>;

// Folded title -> ids of the pages carrying it, in row order; only the
// titles two or more pages share are kept.
WikiResult<TitleMap> shared_titles(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(pages_table::kSelectIdsAndTitles));
  auto read = [](const Row& row) -> WikiResult<std::pair<std::string, std::string>> {
    WIKI_ASSIGN_OR_RETURN(std::string id, row.text("id"));
    WIKI_ASSIGN_OR_RETURN(std::string title, row.text("title"));
    return std::make_pair(std::move(id), std::move(title));
  };
  WIKI_ASSIGN_OR_RETURN(auto pages, collect_readable_rows(stmt, read, "page title"));
  TitleMap titles;
  for (auto& [id, title] : pages) titles[ascii_lower(title)].push_back(std::move(id));
  std::erase_if(titles, [](const auto& entry) { return entry.second.size() < 2; });
  return titles;
}

// The link without its candidates.
WikiResult<AmbiguousLink> link_from_row(const Row& row) {
  AmbiguousLink link;
  WIKI_ASSIGN_OR_RETURN(link.src_block_id, row.text("src_block_id"));
  WIKI_ASSIGN_OR_RETURN(link.src_page, row.text("page_id"));
  WIKI_ASSIGN_OR_RETURN(int64_t line, row.int64("src_line"));
  link.src_line = static_cast<uint32_t>(line);
  WIKI_ASSIGN_OR_RETURN(link.target, row.text("target"));
  WIKI_ASSIGN_OR_RETURN(link.raw_text, row.text("raw_text"));
  return link;
}

}  // namespace

std::string link_title_key(std::string_view target) {
  std::string_view key = target.substr(0, target.find('#'));
  while (key.ends_with(".md")) key.remove_suffix(3);
  if (const size_t slash = key.rfind('/'); slash != std::string_view::npos) {
    key.remove_prefix(slash + 1);
  }
  return ascii_lower(key);
}

WikiResult<std::vector<AmbiguousLink>> find_ambiguous_links(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(TitleMap titles, shared_titles(conn.get()));
  std::vector<AmbiguousLink> links;
  if (titles.empty()) return links;

  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kPageLinks));
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return links;
    // Every row is read whole, so a broken one fails the call even when it
    // would not have matched.
    WIKI_ASSIGN_OR_RETURN(AmbiguousLink link, link_from_row(stmt.row()));
    const auto shared = titles.find(link_title_key(link.target));
    if (shared == titles.end()) continue;
    link.candidates = shared->second;
    links.push_back(std::move(link));
  }
}

}  // namespace wiki
