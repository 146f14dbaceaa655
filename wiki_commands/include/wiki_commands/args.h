// Reading a command's named arguments from its call, one at a time in the
// order the command declares them. Every failure is one message text:
// "invalid args `{key}` for command `{command}`: {detail}", the detail being
// the missing-key text, the bytes-payload text or the JSON reader's text.
//
// Kinds: text, optional text, optional flag, optional count (u32), record
// and list (both read by the JSON codec). An optional argument that is
// absent or null is not given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_commands/command.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/record.h"

namespace wiki {

std::string invalid_args_error(std::string_view key, std::string_view command,
                               std::string_view detail);
std::string missing_key_error(std::string_view command, std::string_view key);
std::string bytes_payload_error(std::string_view command, std::string_view key);

class CommandArgs {
 public:
  // Both are borrowed for the life of this object.
  CommandArgs(std::string_view command, const CallPayload& payload)
      : command_(command), payload_(payload) {}

  std::string_view command() const { return command_; }

  Result<std::string, std::string> text(std::string_view key) const {
    return required<std::string>(key);
  }
  Result<std::optional<std::string>, std::string> optional_text(std::string_view key) const {
    return optional<std::string>(key);
  }
  Result<std::optional<bool>, std::string> optional_flag(std::string_view key) const {
    return optional<bool>(key);
  }
  Result<std::optional<uint32_t>, std::string> optional_count(std::string_view key) const {
    return optional<uint32_t>(key);
  }
  template <typename R>
  Result<R, std::string> record(std::string_view key) const {
    return required<R>(key);
  }
  template <typename T>
  Result<std::vector<T>, std::string> list(std::string_view key) const {
    return required<std::vector<T>>(key);
  }

 private:
  // The member under `key`; null when absent. Fails for a bytes payload.
  Result<const JsonValue*, std::string> member(std::string_view key) const;

  template <typename T>
  Result<T, std::string> required(std::string_view key) const {
    WIKI_ASSIGN_OR_RETURN(const JsonValue* value, member(key));
    if (value == nullptr)
      return failure(invalid_args_error(key, command_, missing_key_error(command_, key)));
    return decode<T>(key, *value);
  }

  template <typename T>
  Result<std::optional<T>, std::string> optional(std::string_view key) const {
    WIKI_ASSIGN_OR_RETURN(const JsonValue* value, member(key));
    if (value == nullptr || value->is_null()) return std::optional<T>();
    WIKI_ASSIGN_OR_RETURN(T decoded, decode<T>(key, *value));
    return std::optional<T>(std::move(decoded));
  }

  template <typename T>
  Result<T, std::string> decode(std::string_view key, const JsonValue& value) const {
    Result<T, std::string> decoded = read_json_value<T>(value);
    if (!decoded.ok()) return failure(invalid_args_error(key, command_, decoded.error()));
    return decoded;
  }

  std::string_view command_;
  const CallPayload& payload_;
};

}  // namespace wiki
