#include "wiki_commands/reply.h"

#include "wiki_engine/json/writer.h"

namespace wiki {

std::string ipc_error_from_text(std::string_view text) {
  std::string body;
  append_json_string(text, body);
  return body;
}

}  // namespace wiki
