/*
 * Gives pages and refs plain functions over the shared JSON templates. Both can be written as
 * text, turned into a JsonValue, and parsed from text, alone or as a list, with an error string
 * when the parse fails.
 */
#include "wiki_engine/records/page_json.h"

namespace wiki {

void write_page_json(const Page& page, std::string& out) { write_json_text(page, out); }
JsonValue page_to_value(const Page& page) { return to_json_value(page); }
Result<Page, std::string> page_from_json(std::string_view text) {
  return read_json_text<Page>(text);
}
Result<std::vector<Page>, std::string> pages_from_json(std::string_view text) {
  return read_json_text<std::vector<Page>>(text);
}

void write_ref_json(const Ref& ref, std::string& out) { write_json_text(ref, out); }
JsonValue ref_to_value(const Ref& ref) { return to_json_value(ref); }
Result<Ref, std::string> ref_from_json(std::string_view text) { return read_json_text<Ref>(text); }
Result<std::vector<Ref>, std::string> refs_from_json(std::string_view text) {
  return read_json_text<std::vector<Ref>>(text);
}

}  // namespace wiki
