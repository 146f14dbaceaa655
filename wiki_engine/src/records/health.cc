/*
 * Exposes the health report and the records of single findings as plain functions over the shared
 * JSON templates. Each of the five types has the same three: one writes text, one builds a
 * JsonValue, and one parses text into the record or an error string. The functions pick no fields
 * themselves, so the shape of the JSON is settled by what the templates know of each type, and a
 * change of shape reaches all three functions of that type together.
 */
#include "wiki_engine/records/health.h"

namespace wiki {

void write_health_report_json(const WikiHealthReport& report, std::string& out) {
  write_json_text(report, out);
}
JsonValue health_report_to_value(const WikiHealthReport& report) { return to_json_value(report); }
Result<WikiHealthReport, std::string> health_report_from_json(std::string_view text) {
  return read_json_text<WikiHealthReport>(text);
}

void write_dead_ref_json(const DeadRef& ref, std::string& out) { write_json_text(ref, out); }
JsonValue dead_ref_to_value(const DeadRef& ref) { return to_json_value(ref); }
Result<DeadRef, std::string> dead_ref_from_json(std::string_view text) {
  return read_json_text<DeadRef>(text);
}

void write_ambiguous_link_json(const AmbiguousLink& link, std::string& out) {
  write_json_text(link, out);
}
JsonValue ambiguous_link_to_value(const AmbiguousLink& link) { return to_json_value(link); }
Result<AmbiguousLink, std::string> ambiguous_link_from_json(std::string_view text) {
  return read_json_text<AmbiguousLink>(text);
}

void write_duplicate_anchor_json(const DuplicateAnchor& anchor, std::string& out) {
  write_json_text(anchor, out);
}
JsonValue duplicate_anchor_to_value(const DuplicateAnchor& anchor) { return to_json_value(anchor); }
Result<DuplicateAnchor, std::string> duplicate_anchor_from_json(std::string_view text) {
  return read_json_text<DuplicateAnchor>(text);
}

void write_anchor_location_json(const AnchorLocation& location, std::string& out) {
  write_json_text(location, out);
}
JsonValue anchor_location_to_value(const AnchorLocation& location) {
  return to_json_value(location);
}
Result<AnchorLocation, std::string> anchor_location_from_json(std::string_view text) {
  return read_json_text<AnchorLocation>(text);
}

}  // namespace wiki
