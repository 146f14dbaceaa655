/*
 * Maps the record enumerations to their texts and back through the codecs, so JSON and these
 * functions share one set of texts. Only the page kind is also derived from a path.
 */
#include "wiki_engine/records/enums.h"

#include <string>

#include "wiki_engine/records/enums_json.h"

namespace wiki {

std::string_view to_text(PageKind v) { return Codec<PageKind>::text(v); }
std::string_view to_text(BlockKind v) { return Codec<BlockKind>::text(v); }
std::string_view to_text(RefKind v) { return Codec<RefKind>::text(v); }
std::string_view to_text(Provenance v) { return Codec<Provenance>::text(v); }
std::string_view to_text(VerificationStatus v) { return Codec<VerificationStatus>::text(v); }

std::optional<BlockKind> parse_block_kind(std::string_view text) {
  return Codec<BlockKind>::parse(text);
}

std::optional<RefKind> parse_ref_kind(std::string_view text) { return Codec<RefKind>::parse(text); }

std::optional<VerificationStatus> parse_verification_status(std::string_view text) {
  return Codec<VerificationStatus>::parse(text);
}

// Only the first folder counts, in any ASCII letter case: "Concepts/a/b.md" gives Concept. An id
// without a separator is compared whole, so "raw" gives Raw, while a leading slash leaves an empty
// folder and no kind.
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
