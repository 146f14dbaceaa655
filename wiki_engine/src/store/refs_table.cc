/*
 * Decodes one `refs` row into a Ref, passing on the first column error in place of a partly filled
 * record.
 */
#include "store/refs_table.h"

#include "wiki_engine/records/enums_json.h"

namespace wiki {

WikiResult<Ref> ref_from_row(const Row& row) {
  Ref ref;
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  ref.kind = parse_ref_kind(kind).value_or(RefKind::BlockRef);
  WIKI_ASSIGN_OR_RETURN(int64_t resolved, row.int64("resolved"));
  ref.resolved = resolved != 0;
  WIKI_ASSIGN_OR_RETURN(ref.src_block, row.text("src_block"));
  WIKI_ASSIGN_OR_RETURN(ref.target, row.text("target"));
  WIKI_ASSIGN_OR_RETURN(ref.raw_text, row.text("raw_text"));
  WIKI_ASSIGN_OR_RETURN(int64_t offset, row.int64("src_offset"));
  // The column is read as a 64-bit integer; offsets from 0 to 4294967295 survive the narrowing
  // unchanged.
  ref.src_offset = static_cast<uint32_t>(offset);
  return ref;
}

}  // namespace wiki
