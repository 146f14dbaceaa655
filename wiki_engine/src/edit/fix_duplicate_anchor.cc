#include "wiki_engine/edit/fix_duplicate_anchor.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>

#include "block_lines.h"
#include "store/blocks_table.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

// The byte range of 1-based line `number` of `text`, without its line
// feed; none past the last line.
std::optional<std::pair<size_t, size_t>> line_range(std::string_view text, uint32_t number) {
  size_t start = 0;
  for (uint32_t i = 1; i < std::max<uint32_t>(number, 1); ++i) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) return std::nullopt;
    start = lf + 1;
  }
  if (start >= text.size()) return std::nullopt;
  const size_t lf = text.find('\n', start);
  return std::make_pair(start, lf == std::string_view::npos ? text.size() : lf);
}

// The text with the anchor that ends the given line renamed; none when the
// line no longer ends with that anchor. Every other byte stays.
std::optional<std::string> rename_line_anchor(std::string text, uint32_t line_number,
                                              std::string_view anchor, std::string_view fresh) {
  const auto range = line_range(text, line_number);
  if (!range) return std::nullopt;
  const std::string_view line =
      std::string_view(text).substr(range->first, range->second - range->first);
  if (!line_anchors(line, anchor)) return std::nullopt;
  // The line ends with the anchor and white space, so its last mention of
  // the id is the anchor itself.
  const size_t at = line.rfind("^" + std::string(anchor));
  text.replace(range->first + at + 1, anchor.size(), fresh);
  return text;
}

// The location of the block that holds the id in the index: the first of
// its page at or below the line the block starts on, its anchor's line. An
// id the index does not hold stays with the first location.
WikiResult<size_t> holder_location(const WikiIndex& index, std::string_view anchor,
                                   const std::vector<AnchorLocation>& locations) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  StatementCache statements(conn.get());
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(blocks_table::kSelectLocationById));
  WIKI_TRY(stmt->bind(1, anchor));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return size_t{0};
  WIKI_ASSIGN_OR_RETURN(std::string page, stmt->row().text(0));
  WIKI_ASSIGN_OR_RETURN(int64_t line, stmt->row().int64(1));
  for (size_t i = 0; i < locations.size(); ++i) {
    if (locations[i].page == page && locations[i].line >= line) return i;
  }
  return size_t{0};
}

}  // namespace

WikiResult<FixDuplicateAnchorWorkflowResult> fix_duplicate_anchor(const WikiIndex& index,
                                                                  std::string_view anchor) {
  WIKI_ASSIGN_OR_RETURN(std::vector<DuplicateAnchor> duplicates, find_duplicate_anchors(index));
  const auto entry = std::find_if(duplicates.begin(), duplicates.end(),
                                  [&](const DuplicateAnchor& d) { return d.id == anchor; });
  if (entry == duplicates.end()) {
    return failure(WikiError::other(fmt::format("duplicate anchor not found: {}", anchor)));
  }
  FixDuplicateAnchorWorkflowResult result;
  result.anchor = std::string(anchor);
  std::set<std::string> pages;
  WIKI_ASSIGN_OR_RETURN(const size_t keep, holder_location(index, anchor, entry->locations));
  // The holder keeps the id. A page's locations are renamed in one edit:
  // re-indexing it between two of them would meet the id it still holds
  // twice, and renaming keeps every line where it was.
  for (size_t i = keep == 0 ? 1 : 0; i < entry->locations.size();) {
    const std::string& page = entry->locations[i].page;
    size_t end = i;
    while (end < entry->locations.size() && entry->locations[end].page == page) ++end;
    WIKI_TRY(validate_page_path(page));
    // Held across processes from the read to the re-index; the file is
    // refused when a link would take it out of the root.
    WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page));
    WIKI_ASSIGN_OR_RETURN(const std::filesystem::path file,
                          page_file_inside_root(index.root(), page));
    WikiResult<std::string> text = read_text_file(file);
    if (text.ok()) {
      std::string renamed = *text;
      std::vector<std::string> fresh_ids;
      for (; i < end; ++i) {
        if (i == keep) continue;
        std::string fresh = new_block_id();
        std::optional<std::string> next =
            rename_line_anchor(renamed, entry->locations[i].line, anchor, fresh);
        if (!next) continue;
        renamed = std::move(*next);
        fresh_ids.push_back(std::move(fresh));
      }
      if (!fresh_ids.empty()) {
        WIKI_TRY(commit_page_edit(index, file, *text, std::move(renamed), false));
        result.changed += fresh_ids.size();
        for (std::string& id : fresh_ids) result.new_ids.push_back(std::move(id));
        pages.insert(page);
      }
    }
    i = end == keep ? end + 1 : end;
  }
  result.pages.assign(pages.begin(), pages.end());
  return result;
}

}  // namespace wiki
