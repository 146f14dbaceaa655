// The health report and its findings. Read strictly: every field is
// required in the object form and every element in the array form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/page_json.h"

namespace wiki {

// One reference together with the place it was written: block, page and line. Equality covers
// every member, so the same reference found one line lower compares as a different finding.
struct DeadRef {
  std::string src_block_id;
  std::string src_page;
  uint32_t src_line = 0;
  std::string target;
  RefKind kind = RefKind::BlockRef;
  std::string raw_text;

  bool operator==(const DeadRef&) const = default;
};

// Unlike DeadRef this has no kind, but a list of candidates. The list is compared in order, so {a,
// b} and {b, a} make two unequal findings.
struct AmbiguousLink {
  std::string src_block_id;
  std::string src_page;
  uint32_t src_line = 0;
  std::string target;
  std::vector<std::string> candidates;
  std::string raw_text;

  bool operator==(const AmbiguousLink&) const = default;
};

// Lines count from 1, so the initial 0 means no line has been set. DuplicateAnchor holds these by
// value and compares them with this operator.
struct AnchorLocation {
  std::string page;   // page id, "/" separators
  uint32_t line = 0;  // from 1

  bool operator==(const AnchorLocation&) const = default;
};

// Groups all places of one id in a single finding instead of one finding per place. Equality
// depends on the order of the locations.
struct DuplicateAnchor {
  std::string id;
  std::vector<AnchorLocation> locations;

  bool operator==(const DuplicateAnchor&) const = default;
};

// Holds whole Block and Page records by value, each Block with its children. Three lists share the
// type Block, so only the list a block stands in tells why it is reported. There is no operator==
// here, and Block declares none that a defaulted one could use.
struct WikiHealthReport {
  std::vector<DeadRef> dead_refs;
  std::vector<Block> orphans;
  std::vector<DuplicateAnchor> duplicate_anchors;
  std::vector<AmbiguousLink> ambiguous_links;
  std::vector<Page> unanchored_pages;
  std::vector<Block> flagged_blocks;
  std::vector<Block> rejected_blocks;
};

// The array form follows this order, for example ["b1", "concepts/a", 3, "x", "block_ref",
// "((x))"], where the 3 is src_line. Reordering entries changes what such an array means.
template <>
struct RecordTraits<DeadRef> {
  static constexpr std::string_view name = "DeadRef";
  static inline const auto fields = std::make_tuple(
      field("src_block_id", &DeadRef::src_block_id), field("src_page", &DeadRef::src_page),
      field("src_line", &DeadRef::src_line), field("target", &DeadRef::target),
      field("kind", &DeadRef::kind), field("raw_text", &DeadRef::raw_text));
};

// The fifth element is the candidates list where DeadRef has its kind text, so the array forms of
// the two findings are not interchangeable.
template <>
struct RecordTraits<AmbiguousLink> {
  static constexpr std::string_view name = "AmbiguousLink";
  static inline const auto fields = std::make_tuple(
      field("src_block_id", &AmbiguousLink::src_block_id),
      field("src_page", &AmbiguousLink::src_page), field("src_line", &AmbiguousLink::src_line),
      field("target", &AmbiguousLink::target), field("candidates", &AmbiguousLink::candidates),
      field("raw_text", &AmbiguousLink::raw_text));
};

template <>
struct RecordTraits<AnchorLocation> {
  static constexpr std::string_view name = "AnchorLocation";
  static inline const auto fields =
      std::make_tuple(field("page", &AnchorLocation::page), field("line", &AnchorLocation::line));
};

// Locations nest through the AnchorLocation traits above, which must be declared before a codec is
// instantiated for this type.
template <>
struct RecordTraits<DuplicateAnchor> {
  static constexpr std::string_view name = "DuplicateAnchor";
  static inline const auto fields = std::make_tuple(
      field("id", &DuplicateAnchor::id), field("locations", &DuplicateAnchor::locations));
};

// A report without findings still needs all seven keys, each with an empty list, to be read back.
// Nested blocks follow the Block traits instead, so their optional and defaulted fields keep their
// own rules and anchored is lost.
template <>
struct RecordTraits<WikiHealthReport> {
  static constexpr std::string_view name = "WikiHealthReport";
  static inline const auto fields =
      std::make_tuple(field("dead_refs", &WikiHealthReport::dead_refs),
                      field("orphans", &WikiHealthReport::orphans),
                      field("duplicate_anchors", &WikiHealthReport::duplicate_anchors),
                      field("ambiguous_links", &WikiHealthReport::ambiguous_links),
                      field("unanchored_pages", &WikiHealthReport::unanchored_pages),
                      field("flagged_blocks", &WikiHealthReport::flagged_blocks),
                      field("rejected_blocks", &WikiHealthReport::rejected_blocks));
};

void write_health_report_json(const WikiHealthReport& report, std::string& out);
JsonValue health_report_to_value(const WikiHealthReport& report);
// Reading starts from text only; a value made by health_report_to_value has no direct way back
// here. On failure the Result holds a message instead of a report.
Result<WikiHealthReport, std::string> health_report_from_json(std::string_view text);

void write_dead_ref_json(const DeadRef& ref, std::string& out);
JsonValue dead_ref_to_value(const DeadRef& ref);
Result<DeadRef, std::string> dead_ref_from_json(std::string_view text);

void write_ambiguous_link_json(const AmbiguousLink& link, std::string& out);
JsonValue ambiguous_link_to_value(const AmbiguousLink& link);
Result<AmbiguousLink, std::string> ambiguous_link_from_json(std::string_view text);

void write_duplicate_anchor_json(const DuplicateAnchor& anchor, std::string& out);
JsonValue duplicate_anchor_to_value(const DuplicateAnchor& anchor);
Result<DuplicateAnchor, std::string> duplicate_anchor_from_json(std::string_view text);

void write_anchor_location_json(const AnchorLocation& location, std::string& out);
JsonValue anchor_location_to_value(const AnchorLocation& location);
Result<AnchorLocation, std::string> anchor_location_from_json(std::string_view text);

}  // namespace wiki
