/*
 * Turns one row of `pages` into a Page. The first column that cannot be read ends the work with
 * its error, so a caller gets a whole page or none. Kind and front matter are read as nullable
 * texts and pass through helpers that turn unusable content into an absent value.
 */
#include "store/pages_table.h"

#include "wiki_engine/json/reader.h"
#include "wiki_engine/records/enums_json.h"

namespace wiki {
namespace {

// Exact matches of the singular kind texts; anything else is no kind.
std::optional<PageKind> page_kind_from_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Codec<PageKind>::parse(*text);
}

// Broken JSON is not an error here: the page simply has no front matter.
JsonValue frontmatter_from_text(const std::optional<std::string>& text) {
  // A NULL column gives the same null value as broken JSON, so callers cannot tell the two apart.
  if (!text) return nullptr;
  auto value = parse_json(*text);
  if (!value.ok()) return nullptr;
  return std::move(value).value();
}

}  // namespace

WikiResult<Page> page_from_row(const Row& row) {
  Page page;
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> kind, row.optional_text("kind"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> frontmatter, row.optional_text("frontmatter"));
  page.frontmatter = frontmatter_from_text(frontmatter);
  page.kind = page_kind_from_text(kind);
  WIKI_ASSIGN_OR_RETURN(page.id, row.text("id"));
  WIKI_ASSIGN_OR_RETURN(page.title, row.text("title"));
  WIKI_ASSIGN_OR_RETURN(page.mtime_ns, row.int64("mtime_ns"));
  WIKI_ASSIGN_OR_RETURN(int64_t size_bytes, row.int64("size_bytes"));
  // SQLite integers are signed 64-bit, so the size is read as int64_t first; sizes from 0 up
  // convert unchanged.
  page.size_bytes = static_cast<uint64_t>(size_bytes);
  WIKI_ASSIGN_OR_RETURN(page.content_hash, row.text("content_hash"));
  WIKI_ASSIGN_OR_RETURN(int64_t unanchored, row.int64("has_unanchored_blocks"));
  page.has_unanchored_blocks = unanchored != 0;
  WIKI_ASSIGN_OR_RETURN(page.parse_error, row.optional_text("parse_error"));
  WIKI_ASSIGN_OR_RETURN(page.indexed_at, row.int64("indexed_at"));
  return page;
}

}  // namespace wiki
