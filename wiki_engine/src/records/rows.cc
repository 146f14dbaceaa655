/*
 * Builds page, ref, block and block metadata records from database rows, reading columns by name.
 * A column that cannot be read ends the conversion with an error, but a kind or status text that
 * is not recognized does not: it becomes a default, or no kind for a page. Integers are read as 64
 * bits and then cast to the width of their field.
 */
#include "wiki_engine/records/rows.h"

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
  // A nullptr makes a JSON null, so an absent text, broken JSON and a stored "null" all look the
  // same to the caller.
  if (!text) return nullptr;
  auto value = parse_json(*text);
  if (!value.ok()) return nullptr;
  return std::move(value).value();
}

}  // namespace

// The query behind the row has to select all the columns named here, not only those a caller is
// interested in.
WikiResult<Page> page_from_row(const Row& row) {
  Page page;
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> kind, row.optional_text("kind"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> frontmatter, row.optional_text("frontmatter"));
  page.frontmatter = frontmatter_from_text(frontmatter);
  // An unknown kind stays empty instead of taking a default, unlike the kinds of refs and blocks
  // below.
  page.kind = page_kind_from_text(kind);
  WIKI_ASSIGN_OR_RETURN(page.id, row.text("id"));
  WIKI_ASSIGN_OR_RETURN(page.title, row.text("title"));
  WIKI_ASSIGN_OR_RETURN(page.mtime_ns, row.int64("mtime_ns"));
  WIKI_ASSIGN_OR_RETURN(int64_t size_bytes, row.int64("size_bytes"));
  page.size_bytes = static_cast<uint64_t>(size_bytes);
  WIKI_ASSIGN_OR_RETURN(page.content_hash, row.text("content_hash"));
  WIKI_ASSIGN_OR_RETURN(int64_t unanchored, row.int64("has_unanchored_blocks"));
  // SQLite has no boolean type, so flags are stored as integers, and whatever is not 0 counts as
  // true.
  page.has_unanchored_blocks = unanchored != 0;
  WIKI_ASSIGN_OR_RETURN(page.parse_error, row.optional_text("parse_error"));
  WIKI_ASSIGN_OR_RETURN(page.indexed_at, row.int64("indexed_at"));
  return page;
}

WikiResult<Ref> ref_from_row(const Row& row) {
  Ref ref;
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  // A kind text that does not parse turns the ref into a block ref, so one odd row does not fail a
  // whole listing.
  ref.kind = parse_ref_kind(kind).value_or(RefKind::BlockRef);
  WIKI_ASSIGN_OR_RETURN(int64_t resolved, row.int64("resolved"));
  ref.resolved = resolved != 0;
  WIKI_ASSIGN_OR_RETURN(ref.src_block, row.text("src_block"));
  WIKI_ASSIGN_OR_RETURN(ref.target, row.text("target"));
  WIKI_ASSIGN_OR_RETURN(ref.raw_text, row.text("raw_text"));
  WIKI_ASSIGN_OR_RETURN(int64_t offset, row.int64("src_offset"));
  ref.src_offset = static_cast<uint32_t>(offset);
  return ref;
}

WikiResult<Block> block_from_row(const Row& row) {
  Block block;
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  // An unrecognized kind is shown as a paragraph, and the content is still read unchanged.
  block.kind = parse_block_kind(kind).value_or(BlockKind::Paragraph);
  WIKI_ASSIGN_OR_RETURN(block.id, row.text("id"));
  WIKI_ASSIGN_OR_RETURN(block.page_id, row.text("page_id"));
  WIKI_ASSIGN_OR_RETURN(block.parent_id, row.optional_text("parent_id"));
  // Low bits kept without a range check, as stored.
  WIKI_ASSIGN_OR_RETURN(int64_t position, row.int64("position"));
  // For example, a stored 4294967297, which is 2^32 + 1, becomes 1.
  block.position = static_cast<uint32_t>(position);
  WIKI_ASSIGN_OR_RETURN(int64_t depth, row.int64("depth"));
  block.depth = static_cast<uint32_t>(depth);
  WIKI_ASSIGN_OR_RETURN(std::optional<int64_t> level, row.optional_int64("heading_level"));
  // Only a level that is present is stored, so a block without one keeps the field's initial
  // value. The cast keeps 8 bits, making 257 a 1.
  if (level) block.heading_level = static_cast<uint8_t>(*level);
  WIKI_ASSIGN_OR_RETURN(block.code_lang, row.optional_text("code_lang"));
  WIKI_ASSIGN_OR_RETURN(block.media_path, row.optional_text("media_path"));
  WIKI_ASSIGN_OR_RETURN(block.content, row.text("content"));
  WIKI_ASSIGN_OR_RETURN(int64_t src_line, row.int64("src_line"));
  block.src_line = static_cast<uint32_t>(src_line);
  WIKI_ASSIGN_OR_RETURN(block.created_at, row.int64("created_at"));
  WIKI_ASSIGN_OR_RETURN(block.updated_at, row.int64("updated_at"));
  return block;
}

WikiResult<BlockMeta> block_meta_from_row(const Row& row) {
  BlockMeta meta;
  WIKI_ASSIGN_OR_RETURN(std::string source, row.text("source"));
  WIKI_ASSIGN_OR_RETURN(std::string verification, row.text("verification"));
  WIKI_ASSIGN_OR_RETURN(meta.block_id, row.text("block_id"));
  // A source text that does not parse counts as user created, not as extracted or generated.
  meta.source = Codec<Provenance>::parse(source).value_or(Provenance::UserCreated);
  WIKI_ASSIGN_OR_RETURN(meta.source_doc, row.optional_text("source_doc"));
  WIKI_ASSIGN_OR_RETURN(meta.source_locator, row.optional_text("source_locator"));
  WIKI_ASSIGN_OR_RETURN(meta.model_id, row.optional_text("model_id"));
  WIKI_ASSIGN_OR_RETURN(std::optional<double> confidence, row.optional_real("confidence"));
  // The database holds a double and the record a float, so a confidence such as 0.1 loses some
  // digits here.
  if (confidence) meta.confidence = static_cast<float>(*confidence);
  // An unknown status falls back to unreviewed, so such a block is not taken for approved.
  meta.verification =
      parse_verification_status(verification).value_or(VerificationStatus::Unreviewed);
  WIKI_ASSIGN_OR_RETURN(meta.agent_session_id, row.optional_text("agent_session_id"));
  WIKI_ASSIGN_OR_RETURN(meta.reviewed_by, row.optional_text("reviewed_by"));
  WIKI_ASSIGN_OR_RETURN(meta.reviewed_at, row.optional_int64("reviewed_at"));
  WIKI_ASSIGN_OR_RETURN(meta.created_at, row.int64("created_at"));
  return meta;
}

}  // namespace wiki
