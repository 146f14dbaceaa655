#include "wiki_engine/records/enums.h"

#include <string>

#include "wiki_engine/records/enums_json.h"

namespace wiki {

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
  return "page";
}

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
  return "paragraph";
}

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
  return "block_ref";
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
  return "user_created";
}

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
  return "unreviewed";
}

std::optional<BlockKind> parse_block_kind(std::string_view text) {
  return Codec<BlockKind>::parse(text);
}

std::optional<RefKind> parse_ref_kind(std::string_view text) { return Codec<RefKind>::parse(text); }

std::optional<VerificationStatus> parse_verification_status(std::string_view text) {
  return Codec<VerificationStatus>::parse(text);
}

std::optional<PageKind> page_kind_from_path(std::string_view page_id) {
  std::string folder(page_id.substr(0, page_id.find_first_of("/\\")));
  for (char& c : folder) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (folder == "daily") return PageKind::Daily;
  if (folder == "concepts") return PageKind::Concept;
  if (folder == "sources") return PageKind::Source;
  if (folder == "pages") return PageKind::Page;
  if (folder == "raw") return PageKind::Raw;
  return std::nullopt;
}

}  // namespace wiki
