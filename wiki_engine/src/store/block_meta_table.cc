#include "store/block_meta_table.h"

#include "wiki_engine/records/enums_json.h"

namespace wiki {

WikiResult<BlockMeta> block_meta_from_row(const Row& row) {
  BlockMeta meta;
  WIKI_ASSIGN_OR_RETURN(std::string source, row.text("source"));
  WIKI_ASSIGN_OR_RETURN(std::string verification, row.text("verification"));
  WIKI_ASSIGN_OR_RETURN(meta.block_id, row.text("block_id"));
  meta.source = Codec<Provenance>::parse(source).value_or(Provenance::UserCreated);
  WIKI_ASSIGN_OR_RETURN(meta.source_doc, row.optional_text("source_doc"));
  WIKI_ASSIGN_OR_RETURN(meta.source_locator, row.optional_text("source_locator"));
  WIKI_ASSIGN_OR_RETURN(meta.model_id, row.optional_text("model_id"));
  WIKI_ASSIGN_OR_RETURN(std::optional<double> confidence, row.optional_real("confidence"));
  if (confidence) meta.confidence = static_cast<float>(*confidence);
  meta.verification =
      parse_verification_status(verification).value_or(VerificationStatus::Unreviewed);
  WIKI_ASSIGN_OR_RETURN(meta.agent_session_id, row.optional_text("agent_session_id"));
  WIKI_ASSIGN_OR_RETURN(meta.reviewed_by, row.optional_text("reviewed_by"));
  WIKI_ASSIGN_OR_RETURN(meta.reviewed_at, row.optional_int64("reviewed_at"));
  WIKI_ASSIGN_OR_RETURN(meta.created_at, row.int64("created_at"));
  return meta;
}

}  // namespace wiki
