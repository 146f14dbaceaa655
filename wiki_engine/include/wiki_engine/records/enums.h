// The five enumerations shared by the records and the index database. Each
// value's text is its name in snake_case, used alike in JSON, SQL and
// messages. Declaration order matters: reading errors list values in it.
#pragma once

#include <optional>
#include <string_view>

namespace wiki {

enum class PageKind { Daily, Concept, Source, Page, Raw };
enum class BlockKind { Heading, Paragraph, ListItem, Code, Quote, Table, Image, Math };
enum class RefKind { BlockRef, PageLink, Embed, Tag, Heading, Media };
enum class Provenance { DirectExtract, LlmGenerated, UserCreated };
enum class VerificationStatus { Unreviewed, Approved, Rejected, Flagged };

std::string_view to_text(PageKind v);
std::string_view to_text(BlockKind v);
std::string_view to_text(RefKind v);
std::string_view to_text(Provenance v);
std::string_view to_text(VerificationStatus v);

// Exact, case-sensitive matches of whole database texts; none otherwise.
std::optional<BlockKind> parse_block_kind(std::string_view text);
std::optional<RefKind> parse_ref_kind(std::string_view text);
std::optional<VerificationStatus> parse_verification_status(std::string_view text);

// The kind of a page from the first folder of its page id ("concepts" ->
// concept); none for any other folder.
std::optional<PageKind> page_kind_from_path(std::string_view page_id);

}  // namespace wiki
