// TEMPORARY stand-in for the enumeration texts, only so this branch links
// (dropped at merge in favour of the real enums.cc).
#include "wiki_engine/records/enums.h"

namespace wiki {

// These are the singular texts, which wiki_stats.cc binds to its per-kind count queries.
std::string_view to_text(PageKind v) {
  switch (v) {
    case PageKind::Daily:
      return "daily";
    case PageKind::Concept:
      return "concept";
    case PageKind::Source:
      return "source";
    case PageKind::Page:
      return "page";
    case PageKind::Raw:
      return "raw";
  }
  // Reached only when v holds a number that is none of the enumerators. With no default in the
  // switch, a compiler that checks switches can point out an enumerator added without a text.
  return "";
}

// parse_block_kind compares against these texts, so a change here also changes which input it
// accepts.
std::string_view to_text(BlockKind v) {
  switch (v) {
    case BlockKind::Heading:
      return "heading";
    case BlockKind::Paragraph:
      return "paragraph";
    case BlockKind::ListItem:
      return "list_item";
    case BlockKind::Code:
      return "code";
    case BlockKind::Quote:
      return "quote";
    case BlockKind::Table:
      return "table";
    case BlockKind::Image:
      return "image";
    case BlockKind::Math:
      return "math";
  }
  return "";
}

// "heading" is a text of both RefKind and BlockKind, so a text alone does not tell which
// enumeration it came from.
std::string_view to_text(RefKind v) {
  switch (v) {
    case RefKind::BlockRef:
      return "block_ref";
    case RefKind::PageLink:
      return "page_link";
    case RefKind::Embed:
      return "embed";
    case RefKind::Tag:
      return "tag";
    case RefKind::Heading:
      return "heading";
    case RefKind::Media:
      return "media";
  }
  return "";
}

std::string_view to_text(Provenance v) {
  switch (v) {
    case Provenance::DirectExtract:
      return "direct_extract";
    case Provenance::LlmGenerated:
      return "llm_generated";
    case Provenance::UserCreated:
      return "user_created";
  }
  return "";
}

// The SQL in review_queue.cc spells out 'approved' and 'unreviewed' itself, so those two texts
// have to change together with it.
std::string_view to_text(VerificationStatus v) {
  switch (v) {
    case VerificationStatus::Unreviewed:
      return "unreviewed";
    case VerificationStatus::Approved:
      return "approved";
    case VerificationStatus::Rejected:
      return "rejected";
    case VerificationStatus::Flagged:
      return "flagged";
  }
  return "";
}

namespace {
// Finds the value by running to_text over the candidates, so no second table of texts is needed.
// The comparison is exact: "code" gives BlockKind::Code after three misses, while "Code" gives
// nothing.
template <typename E, size_t N>
std::optional<E> match(std::string_view text, const E (&values)[N]) {
  for (E v : values) {
    if (to_text(v) == text) return v;
  }
  return std::nullopt;
}
}  // namespace

// The list has to name each block kind, as one left out would still be written by to_text but no
// longer parsed.
std::optional<BlockKind> parse_block_kind(std::string_view text) {
  const BlockKind all[] = {BlockKind::Heading, BlockKind::Paragraph, BlockKind::ListItem,
                           BlockKind::Code,    BlockKind::Quote,     BlockKind::Table,
                           BlockKind::Image,   BlockKind::Math};
  return match(text, all);
}

std::optional<RefKind> parse_ref_kind(std::string_view text) {
  const RefKind all[] = {RefKind::BlockRef, RefKind::PageLink, RefKind::Embed,
                         RefKind::Tag,      RefKind::Heading,  RefKind::Media};
  return match(text, all);
}

std::optional<VerificationStatus> parse_verification_status(std::string_view text) {
  const VerificationStatus all[] = {VerificationStatus::Unreviewed, VerificationStatus::Approved,
                                    VerificationStatus::Rejected, VerificationStatus::Flagged};
  return match(text, all);
}

std::optional<PageKind> page_kind_from_path(std::string_view) { return std::nullopt; }

}  // namespace wiki
