/*
 * Turns the JSON text of a command's arguments into a CallPayload, accepting only an object at the
 * top level: "[1]" is an error.
 */
#include "desktop/faces/call_arguments.h"

#include <utility>

#include "wiki_engine/json/reader.h"

namespace wiki {

Result<CallPayload, std::string> parse_call_arguments(std::string_view text) {
  CallPayload payload;
  // No text means no arguments, not invalid JSON.
  if (text.empty()) return payload;
  Result<JsonValue, std::string> value = parse_json(text);
  if (!value.ok()) return failure("invalid JSON arguments: " + value.error());
  if (!value->is_object()) return failure(std::string("JSON arguments must be an object"));
  payload.arguments = std::move(value).value();
  return payload;
}

}  // namespace wiki
