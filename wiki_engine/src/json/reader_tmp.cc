// TEMPORARY stand-in for the JSON reader (dropped at merge).
#include "wiki_engine/json/reader.h"

namespace wiki {

Result<JsonValue, std::string> parse_json(std::string_view text) {
  try {
    return JsonValue::parse(text);
  } catch (const std::exception& e) {
    return failure(std::string(e.what()));
  }
}

}  // namespace wiki
