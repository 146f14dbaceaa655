#include "wiki_commands/reply.h"

#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

std::string ipc_error_from_text(std::string_view text) {
  std::string body;
  // The channel's replies are JSON, so the text must be valid UTF-8 first.
  append_json_string(utf8_lossy(text), body);
  return body;
}

}  // namespace wiki
