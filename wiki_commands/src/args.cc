/*
 * Looks up one named argument in a command's payload and words the errors for arguments that are
 * invalid, missing or sent as raw bytes.
 */
#include "wiki_commands/args.h"

#include <fmt/format.h>

namespace wiki {

std::string invalid_args_error(std::string_view key, std::string_view command,
                               std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string missing_key_error(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_error(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                     command, key);
}

// A missing key is a success holding a null pointer, so the caller decides whether the key was
// required. A key whose value is JSON null still gives a non-null pointer. The pointer leads into
// the payload's own arguments and is valid only as long as they are.
Result<const JsonValue*, std::string> CommandArgs::member(std::string_view key) const {
  if (payload_.raw_bytes)
    return failure(invalid_args_error(key, command_, bytes_payload_error(command_, key)));
  // Arguments that are not an object hold no keys.
  const JsonValue& args = payload_.arguments;
  if (!args.is_object()) return static_cast<const JsonValue*>(nullptr);
  auto it = args.find(key);
  if (it == args.end()) return static_cast<const JsonValue*>(nullptr);
  return &*it;
}

}  // namespace wiki
