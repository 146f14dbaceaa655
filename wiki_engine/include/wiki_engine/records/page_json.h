// JSON forms of Page and Ref: compact text (keys in declaration order),
// generic value (keys in byte order) and reading from text, one record or a
// list of them.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/enums_json.h"
#include "wiki_engine/records/page.h"

namespace wiki {

// Ties the members of Page and Ref to their JSON keys, one table per struct, and declares the
// functions that write, convert and read them. The same table describes a record in both
// directions, so a key changed there changes what is written and what is accepted together. The
// kind members go through the enumeration texts of the included header.
template <>
struct RecordTraits<Page> {
  static constexpr std::string_view name = "Page";
  // Only kind and parse_error can be none. The front matter is a plain field although a page may
  // lack it, because its absence is the JSON value null and not an empty optional.
  static inline const auto fields = std::make_tuple(
      field("id", &Page::id), field("title", &Page::title), optional_field("kind", &Page::kind),
      field("frontmatter", &Page::frontmatter), field("mtime_ns", &Page::mtime_ns),
      field("size_bytes", &Page::size_bytes), field("content_hash", &Page::content_hash),
      field("has_unanchored_blocks", &Page::has_unanchored_blocks),
      optional_field("parse_error", &Page::parse_error), field("indexed_at", &Page::indexed_at));
};

template <>
struct RecordTraits<Ref> {
  static constexpr std::string_view name = "Ref";
  static inline const auto fields =
      std::make_tuple(field("src_block", &Ref::src_block), field("target", &Ref::target),
                      field("kind", &Ref::kind), field("raw_text", &Ref::raw_text),
                      field("src_offset", &Ref::src_offset), field("resolved", &Ref::resolved));
};

void write_page_json(const Page& page, std::string& out);
JsonValue page_to_value(const Page& page);
Result<Page, std::string> page_from_json(std::string_view text);
// Expects a list even for one page; a lone object belongs to page_from_json.
Result<std::vector<Page>, std::string> pages_from_json(std::string_view text);

void write_ref_json(const Ref& ref, std::string& out);
JsonValue ref_to_value(const Ref& ref);
Result<Ref, std::string> ref_from_json(std::string_view text);
Result<std::vector<Ref>, std::string> refs_from_json(std::string_view text);

}  // namespace wiki
