// How a command's outcome becomes a reply of the command channel: a value
// as its compact JSON text (records in declaration order, no value as
// null), a failure as a plain message text, and that text in the reply's
// error form, a JSON string.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wiki_commands/command.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/record.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The reply body of a value: a record, a list, a text (a JSON string) or a
// generic JSON value. The writer cannot fail on any of them.
template <typename T>
std::string ipc_response(const T& value) {
  std::string body;
  write_json_text(value, body);
  return body;
}

// The reply body of a command that gives no value.
inline std::string ipc_null_response() { return "null"; }

// The error form of a reply, for every face of the command channel: `text`
// as a JSON string, each maximal invalid UTF-8 subpart replaced by U+FFFD.
std::string ipc_error_from_text(std::string_view text);

// An engine result with its error turned into the error's display text:
// the one place where an engine failure becomes the text a reply carries.
template <typename T>
Result<T, std::string> as_message(WikiResult<T> result) {
  if (!result.ok()) return failure(result.error().display());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace wiki
