// Page indexing's writes and reads of single rows, and the stored form of
// reference targets.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "store/blocks_table.h"
#include "store/multi_row_insert.h"
#include "store/pages_table.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Binds the 14 values of one block, advancing `index` before each, so the next block in the same
// statement carries on where this one stopped: from 0 the first block takes parameters 1 to 14,
// the second 15 to 28. A braced list is evaluated left to right, which keeps the numbers in step
// with the column order. All the binds have run before the loop looks at the first result.
WikiResult<void> bind_block(Statement& stmt, int& index, const Block& b) {
  std::optional<int64_t> heading_level;
  // An absent level stays an empty optional instead of turning into level 0.
  if (b.heading_level) heading_level = *b.heading_level;
  for (auto bound :
       {stmt.bind_unowned(++index, b.id), stmt.bind_unowned(++index, b.page_id),
        stmt.bind_unowned(++index, b.parent_id),
        stmt.bind(++index, static_cast<int64_t>(b.position)),
        stmt.bind(++index, static_cast<int64_t>(b.depth)),
        stmt.bind_unowned(++index, to_text(b.kind)), stmt.bind(++index, heading_level),
        stmt.bind_unowned(++index, b.code_lang), stmt.bind_unowned(++index, b.media_path),
        stmt.bind_unowned(++index, b.content), stmt.bind(++index, static_cast<int64_t>(b.src_line)),
        stmt.bind(++index, b.created_at), stmt.bind(++index, b.updated_at),
        stmt.bind(++index, b.anchored ? 1 : 0)}) {
    WIKI_TRY(bound);
  }
  return {};
}

// Six values per reference, numbered on from `index` as in bind_block. It takes a pointer because
// insert_ref_rows is given a span of pointers.
WikiResult<void> bind_ref(Statement& stmt, int& index, const Ref* ref) {
  for (auto bound :
       {stmt.bind_unowned(++index, ref->src_block), stmt.bind_unowned(++index, ref->target),
        stmt.bind_unowned(++index, to_text(ref->kind)), stmt.bind_unowned(++index, ref->raw_text),
        stmt.bind(++index, static_cast<int64_t>(ref->src_offset)),
        stmt.bind(++index, ref->resolved ? 1 : 0)}) {
    WIKI_TRY(bound);
  }
  return {};
}

// The three placeholders are bound by the lambda in insert_fts_label_rows, in the order of the
// columns named here.
constexpr char kLabelsHead[] = "INSERT INTO fts_labels (block_rowid, page_title, tags) VALUES ";
constexpr char kLabelsValues[] = "(?, ?, ?)";

// The tags of the fts rows of the given blocks (a JSON array of ids), from
// their references. Only the labels whose tags differ are written: an
// UPDATE writes its rows even when their values stay.
constexpr char kRefreshTags[] =
    "UPDATE fts_labels SET tags = t.tags FROM ("
    "SELECT b.rowid AS block_rowid, (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs "
    "WHERE src_block = b.id AND kind = 'tag') AS tags "
    "FROM json_each(?1) AS j JOIN blocks b ON b.id = j.value) AS t "
    "WHERE fts_labels.block_rowid = t.block_rowid AND fts_labels.tags IS NOT t.tags";

// Removes every repetition, not just the first: "((((x" less "((" is "x". The prefix must not be
// empty, since every text starts with an empty one and the loop would not end.
void strip_prefixes(std::string_view& text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

// The counterpart at the end of the text, with the same need for a suffix that is not empty:
// "a.md.md" less ".md" is "a".
void strip_suffixes(std::string_view& text, std::string_view suffix) {
  while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
}

// Gives the page half of a target. A link that names no page means the page it stands in. A name
// with "/" ends in exactly one ".md", so "pages/a" and "pages/a.md" both give "pages/a.md", while
// a bare "a.md" becomes "a".
std::string page_part(const LinkTarget& link, std::string_view page_id) {
  if (!link.page) return std::string(page_id);
  // Trimmed first, or a trailing space would hide the ".md" from strip_suffixes.
  std::string_view p = trim_unicode(*link.page);
  strip_suffixes(p, ".md");
  if (p.find('/') != std::string_view::npos) return std::string(p) + ".md";
  return std::string(p);
}

}  // namespace

// The kind decides only for media; all other references are told apart by how their raw text
// begins, and whatever is neither "((" nor "#" is read as a page link.
std::string normalize_ref_target(const Ref& ref, std::string_view page_id) {
  const std::string_view raw = ref.raw_text;
  if (ref.kind == RefKind::Media) return ref.target.empty() ? ref.raw_text : ref.target;

  if (raw.starts_with("((")) {
    std::string_view block = raw;
    strip_prefixes(block, "((");
    strip_suffixes(block, "))");
    // A block reference is stored under the page it is written in: "((b-12))" in pages/a.md gives
    // "pages/a.md#b-12".
    return std::string(page_id) + "#" + std::string(block);
  }
  if (raw.starts_with("#")) {
    std::string_view tag = raw;
    strip_prefixes(tag, "#");
    return std::string(tag);
  }
  std::string_view inner = raw;
  // The "!" has to go first, because "[[" is only stripped from the very start: "![[a]]" becomes
  // "[[a]]" and then "a".
  strip_prefixes(inner, "!");
  strip_prefixes(inner, "[[");
  strip_suffixes(inner, "]]");
  const LinkTarget link = parse_link_target(inner);
  std::string target = page_part(link, page_id);
  // An anchor wins over a heading if the link carries both; either one follows the page part after
  // a "#".
  if (link.anchor) return target + "#" + *link.anchor;
  if (link.heading) return target + "#" + *link.heading;
  return target;
}

WikiResult<std::optional<std::string>> stored_content_hash(Connection& conn,
                                                           std::string_view page_id) {
  StatementCache statements(conn);
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(pages_table::kSelectHashById));
  WIKI_TRY(stmt->bind(1, page_id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  // A page without a row is a success with an empty optional, which callers can tell from a failed
  // query.
  if (!has_row) return std::optional<std::string>();
  WIKI_ASSIGN_OR_RETURN(std::string hash, stmt->row().text(0));
  return std::optional<std::string>(std::move(hash));
}

// The ids travel as one JSON text in a single parameter that json_each unpacks, so the statement
// is the same for any number of blocks.
WikiResult<void> refresh_fts_tags(StatementCache& tx, std::string_view block_ids) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kRefreshTags));
  WIKI_TRY(stmt->bind(1, block_ids));
  return stmt->run();
}

std::vector<std::string> tagged_block_ids(const PageRows& rows) {
  std::vector<std::string> ids;
  for (const Block& block : rows.blocks) {
    // any_of stops at the first tag, so a block with several tags is listed once.
    if (std::any_of(block.refs.begin(), block.refs.end(),
                    [](const Ref& ref) { return ref.kind == RefKind::Tag; })) {
      ids.push_back(block.id);
    }
  }
  return ids;
}

WikiResult<void> refresh_new_fts_tags(StatementCache& tx, const PageRows& rows) {
  const std::vector<std::string> ids = tagged_block_ids(rows);
  // Without tagged blocks no statement is run at all.
  if (ids.empty()) return {};
  return refresh_fts_tags(tx, json_text_array(ids));
}

WikiResult<void> insert_block_row(StatementCache& tx, const Block& block) {
  return insert_block_rows(tx, std::span<const Block>(&block, 1));
}

WikiResult<void> insert_block_rows(StatementCache& tx, std::span<const Block> blocks) {
  return insert_rows<blocks_table::kInsertHead, blocks_table::kInsertValues>(tx, blocks,
                                                                             bind_block);
}

WikiResult<void> upsert_property_row(StatementCache& tx, std::string_view block_id,
                                     std::string_view key, std::string_view value) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(properties_table::kUpsert));
  WIKI_TRY(stmt->bind_all(block_id, key, value));
  return stmt->run();
}

WikiResult<void> insert_ref_row(StatementCache& tx, const Ref& ref) {
  // The span needs the address of a pointer, so the pointer gets a variable that lives until the
  // call returns.
  const Ref* one = &ref;
  return insert_ref_rows(tx, std::span<const Ref* const>(&one, 1));
}

WikiResult<void> insert_ref_rows(StatementCache& tx, std::span<const Ref* const> refs) {
  return insert_rows<refs_table::kInsertHead, refs_table::kInsertValues>(tx, refs, bind_ref);
}

std::string tag_targets(const Block& block) {
  std::string tags;
  bool tagged = false;
  for (const Ref& ref : block.refs) {
    if (ref.kind != RefKind::Tag) continue;
    // The separator depends on `tagged` and not on `tags` being empty, so an empty first target
    // still counts: "" and "x" give " x", as GROUP_CONCAT would.
    if (tagged) tags += ' ';
    tags += ref.target;
    tagged = true;
  }
  return tags;
}

WikiResult<void> insert_fts_label_rows(StatementCache& tx, int64_t first_rowid,
                                       std::string_view title, std::span<const std::string> tags) {
  const std::string* first = tags.data();
  return insert_rows<kLabelsHead, kLabelsValues>(
      tx, tags,
      [&](Statement& stmt, int& index, const std::string& block_tags) -> WikiResult<void> {
        // The element's distance from the start of the span gives its rowid: with `first_rowid`
        // 100 the third entry gets 102. This holds only while the lambda receives references into
        // `tags` itself; a copy would have an unrelated address.
        WIKI_TRY(stmt.bind(++index, first_rowid + (&block_tags - first)));
        WIKI_TRY(stmt.bind_unowned(++index, title));
        return stmt.bind_unowned(++index, block_tags);
      });
}

}  // namespace wiki
