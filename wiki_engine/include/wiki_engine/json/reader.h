// Reading JSON text: a pull reader with byte positions, used by the record
// codec to read records straight from text, and parse_json for one generic
// value. Every error ends with " at line {} column {}" (lines from 1; the
// column counts bytes on the line, up to and including the byte consumed
// when the error was noticed, or the byte looked at for errors raised on
// the next byte; 0 before the first byte of a line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/json/errors.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// Reads exactly one JSON value with optional white space around it.
Result<JsonValue, std::string> parse_json(std::string_view text);

class JsonReader {
 public:
  // Arrays and objects nest at most this deep, the outermost counting as 1.
  static constexpr std::size_t kMaxDepth = 127;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Skips white space; the next byte, or none at the end of the text.
  std::optional<char> peek();

  // `message` positioned at the last consumed byte / at the next byte.
  std::string error(std::string_view message) const;
  std::string peek_error(std::string_view message) const;

  // Any value, as a generic value.
  Result<JsonValue, std::string> read_value();
  // A null, boolean, number or string; anything else is "expected value".
  Result<JsonValue, std::string> read_scalar();
  // Reads and drops one well-formed value.
  JsonStatus skip_value();
  // Fails with "EOF while parsing a value" at the end of the text.
  Result<char, std::string> peek_value();
  // The error for a value that does not fit `expected`: scalars are read
  // first, so the position lies after them; arrays and objects are not.
  std::string invalid_type(std::string_view expected);

  // Arrays. begin_array consumes "[" and counts a nesting level; call
  // next_element before every element: false at "]" (not consumed).
  // end_array consumes "]" or refuses what stands there instead.
  JsonStatus begin_array();
  Result<bool, std::string> next_element();
  JsonStatus end_array();

  // Objects: next_key gives the next key (none at "}"), read_colon the ":"
  // after it; end_object consumes "}".
  JsonStatus begin_object();
  Result<std::optional<std::string>, std::string> next_key();
  JsonStatus read_colon();
  JsonStatus end_object();
  // The "}" closing an enumeration given as a single-key object.
  JsonStatus end_variant_object();

  // Only white space may follow the value.
  JsonStatus finish();

 private:
  JsonStatus enter();
  void leave();
  Result<bool, std::string> next_item(char close, std::string_view eof, std::string_view expected);
  Result<std::string, std::string> read_string();
  Result<JsonValue, std::string> read_number();
  JsonStatus read_literal(std::string_view rest);
  JsonStatus read_unicode_escape(std::string& out);
  Result<uint16_t, std::string> read_hex4();
  std::string at(std::size_t index, std::string_view message) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  // Per open array or object, innermost last: no element read yet. Its
  // size is the nesting depth.
  std::vector<bool> first_;
};

}  // namespace wiki
