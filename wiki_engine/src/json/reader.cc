/*
 * Parses JSON text strictly, moving one cursor forward over it. read_value builds a whole value
 * out of smaller steps: a begin call opens a container, next_element or next_key is asked before
 * each item, and the matching end call closes it. A stack with one flag per open container tells
 * whether a comma is due and also bounds the nesting. Errors are texts that carry the line and
 * column taken from the cursor, so whether a character is consumed before or after a check decides
 * the position reported.
 */
#include "wiki_engine/json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kUnexpectedEndOfEscape = "unexpected end of hex escape";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as one to four bytes, for example U+20AC as e2 82 ac. Surrogates are not
// refused here, so the caller must have combined or rejected them.
void append_utf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Whether a number text that did not fit a double is too large (as
// opposed to too small, which reads as zero).
bool overflows(std::string_view number) {
  std::size_t i = number.front() == '-' ? 1 : 0;
  int magnitude = 0;  // decimal exponent of the first non-zero digit, plus 1
  bool seen_nonzero = false;
  bool after_point = false;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_nonzero && c == '0') {
      if (after_point) --magnitude;
    } else {
      if (!seen_nonzero && after_point) ++magnitude;
      seen_nonzero = true;
      if (!after_point) ++magnitude;
    }
  }
  // Zero stays zero whatever its exponent.
  if (!seen_nonzero) return false;
  long long exp = 0;
  if (i < number.size()) {
    std::string_view e = number.substr(i + 1);
    bool neg = !e.empty() && e.front() == '-';
    if (!e.empty() && (e.front() == '-' || e.front() == '+')) e.remove_prefix(1);
    // The cap keeps an exponent of very many digits from overflowing `exp`: ten times the cap plus
    // nine still fits.
    for (char c : e) exp = std::min<long long>(exp * 10 + (c - '0'), 1'000'000'000);
    if (neg) exp = -exp;
  }
  // The number is known not to fit a double, so it lies far from 1 and the sign of the sum is
  // enough: "1e400" gives 1 + 400, too large, and "1e-400" gives 1 - 400, too small.
  return magnitude + exp > 0;
}

}  // namespace

// finish() makes sure that the text holds a single value: "1 2" fails with trailing characters,
// while white space at the end is accepted.
Result<JsonValue, std::string> parse_json(std::string_view text) {
  JsonReader reader(text);
  WIKI_ASSIGN_OR_RETURN(JsonValue value, reader.read_value());
  WIKI_TRY(reader.finish());
  return value;
}

// Moves the cursor past white space but leaves the returned character unread, so calling it again
// gives the same answer.
std::optional<char> JsonReader::peek() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

std::string JsonReader::at(std::size_t index, std::string_view message) const {
  std::string_view before = text_.substr(0, index);
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line = 1 + std::count(before.begin(), before.begin() + line_start, '\n');
  std::size_t column = index - line_start;
  return std::string(message) + " at line " + std::to_string(line) + " column " +
         std::to_string(column);
}

std::string JsonReader::error(std::string_view message) const { return at(pos_, message); }

// Points at the next unread character, where error() points at the last one consumed. At the end
// of the text there is no next character, so the minimum keeps the position within the text.
std::string JsonReader::peek_error(std::string_view message) const {
  return at(std::min(pos_ + 1, text_.size()), message);
}

Result<char, std::string> JsonReader::peek_value() {
  std::optional<char> c = peek();
  if (!c) return failure(peek_error(kEofValue));
  return *c;
}

// Fails before the level is added once kMaxDepth containers are open. As read_value calls itself
// for each level, this bounds its use of the call stack too. The flag pushed means that no item
// has been met at this level yet.
JsonStatus JsonReader::enter() {
  if (first_.size() >= kMaxDepth) return failure(peek_error("recursion limit exceeded"));
  first_.push_back(true);
  return {};
}

// Must answer one earlier successful enter(), since the stack is not checked for being empty.
void JsonReader::leave() { first_.pop_back(); }

// Descends recursively, one call per nested value. An error at any depth is passed straight up
// without closing the open levels, so the reader cannot go on with the text after it.
Result<JsonValue, std::string> JsonReader::read_value() {
  WIKI_ASSIGN_OR_RETURN(char c, peek_value());
  if (c == '[') {
    WIKI_TRY(begin_array());
    JsonValue array = JsonValue::array();
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(bool more, next_element());
      if (!more) break;
      WIKI_ASSIGN_OR_RETURN(JsonValue element, read_value());
      array.push_back(std::move(element));
    }
    WIKI_TRY(end_array());
    return array;
  }
  if (c == '{') {
    WIKI_TRY(begin_object());
    JsonValue object = JsonValue::object();
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(std::optional<std::string> key, next_key());
      if (!key) break;
      WIKI_TRY(read_colon());
      WIKI_ASSIGN_OR_RETURN(JsonValue member, read_value());
      // A repeated key keeps its last value.
      object[*key] = std::move(member);
    }
    WIKI_TRY(end_object());
    return object;
  }
  return read_scalar();
}

// The first character alone picks the kind of value. A '[' or '{' is refused here with "expected
// value", so containers have to be handled before this call.
Result<JsonValue, std::string> JsonReader::read_scalar() {
  WIKI_ASSIGN_OR_RETURN(char c, peek_value());
  switch (c) {
    case 'n':
      ++pos_;
      WIKI_TRY(read_literal("ull"));
      return JsonValue(nullptr);
    case 't':
      ++pos_;
      WIKI_TRY(read_literal("rue"));
      return JsonValue(true);
    case 'f':
      ++pos_;
      WIKI_TRY(read_literal("alse"));
      return JsonValue(false);
    case '"': {
      WIKI_ASSIGN_OR_RETURN(std::string s, read_string());
      return JsonValue(std::move(s));
    }
    default:
      if (c == '-' || is_digit(c)) return read_number();
      return failure(peek_error(kExpectedValue));
  }
}

// The value is built and then dropped, so skipped content must be as well formed as content that
// is used.
JsonStatus JsonReader::skip_value() {
  WIKI_TRY(read_value());
  return {};
}

// A container is named without being read, but a scalar is consumed so that the message can show
// it. If that scalar is itself malformed, its syntax error is returned in place of the type error.
std::string JsonReader::invalid_type(std::string_view expected) {
  std::optional<char> c = peek();
  if (c == '[') return error(invalid_type_error("sequence", expected));
  if (c == '{') return error(invalid_type_error("map", expected));
  Result<JsonValue, std::string> found = read_scalar();
  if (!found.ok()) return std::move(found).error();
  return error(invalid_type_error(describe_json(*found), expected));
}

// The wrong character is consumed before the error is made, so "nul1" fails at column 4, on the
// "1". What follows a complete literal is not looked at: in "truex" the "x" is left for the next
// step to refuse.
JsonStatus JsonReader::read_literal(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) return failure(error(kEofValue));
    char c = text_[pos_++];
    if (c != expected) return failure(error("expected ident"));
  }
  return {};
}

// The cursor must stand on '-' or a digit. The grammar is checked by hand before any conversion,
// because std::from_chars would also take forms that JSON forbids, such as "01" or "1.".
Result<JsonValue, std::string> JsonReader::read_number() {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size()) return failure(error(kEofValue));
  char first = text_[pos_++];
  if (first == '0') {
    // A leading zero must be the whole integer part: "01" is refused, while "0", "0.5" and "0e1"
    // go on.
    if (pos_ < text_.size() && is_digit(text_[pos_])) return failure(peek_error(kInvalidNumber));
  } else if (is_digit(first)) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  } else {
    return failure(error(kInvalidNumber));
  }
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (pos_ >= text_.size()) return failure(peek_error(kEofValue));
    if (!is_digit(text_[pos_])) return failure(peek_error(kInvalidNumber));
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size()) return failure(error(kEofValue));
    if (!is_digit(text_[pos_++])) return failure(error(kInvalidNumber));
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    is_float = true;
  }
  std::string_view number = text_.substr(start, pos_ - start);
  // Integers stay exact where they fit: up to 2^64 - 1 as unsigned, or down to -2^63 as signed
  // with a minus sign. Anything beyond falls through to the double below and may lose digits.
  if (!is_float) {
    std::string_view digits = number.substr(negative ? 1 : 0);
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec == std::errc()) {
      if (!negative) return JsonValue(magnitude);
      // -0 and magnitudes beyond the signed range read as floats.
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
      // The subtraction wraps in unsigned arithmetic, so 5 becomes -5 after the cast, and 2^63
      // becomes the smallest int64_t without a signed overflow.
      if (magnitude != 0 && magnitude <= kMinMagnitude)
        return JsonValue(static_cast<int64_t>(0 - magnitude));
    }
  }
  double d = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // std::from_chars reports too large and too small with the same error, so the text has to tell
    // them apart: "1e400" is refused, and "-1e-400" reads as -0.0.
    if (overflows(number)) return failure(error("number out of range"));
    d = negative ? -0.0 : 0.0;
  }
  if (std::isinf(d)) return failure(error("number out of range"));
  return JsonValue(d);
}

Result<uint16_t, std::string> JsonReader::read_hex4() {
  if (pos_ + 4 > text_.size()) {
    // The cursor goes to the end so that the error is placed where the text stops.
    pos_ = text_.size();
    return failure(error(kEofString));
  }
  uint16_t n = 0;
  for (int i = 0; i < 4; ++i) {
    int h = hex_value(text_[pos_++]);
    if (h < 0) return failure(error(kInvalidEscape));
    // Each digit shifts in four bits: "00e9" passes through 0x0e to 0xe9.
    n = static_cast<uint16_t>((n << 4) | h);
  }
  return n;
}

JsonStatus JsonReader::read_unicode_escape(std::string& out) {
  WIKI_ASSIGN_OR_RETURN(uint16_t n, read_hex4());
  if (n >= 0xdc00 && n <= 0xdfff) return failure(error(kLoneSurrogate));
  // Outside the surrogate range the four digits are already the code point.
  if (n < 0xd800 || n > 0xdbff) {
    append_utf8(n, out);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char expected : {'\\', 'u'}) {
    if (pos_ >= text_.size()) return failure(error(kEofString));
    if (text_[pos_++] != expected) return failure(error(kUnexpectedEndOfEscape));
  }
  WIKI_ASSIGN_OR_RETURN(uint16_t n2, read_hex4());
  if (n2 < 0xdc00 || n2 > 0xdfff) return failure(error(kLoneSurrogate));
  // Each surrogate carries ten bits of the offset from 0x10000: d83d and de00 give 0x10000 + (0x3d
  // << 10) + 0x200 = 0x1f600.
  append_utf8(0x10000 + ((uint32_t{n} - 0xd800) << 10) + (n2 - 0xdc00), out);
  return {};
}

// The caller must have seen the opening quotation mark, as it is skipped without a check.
Result<std::string, std::string> JsonReader::read_string() {
  ++pos_;  // the opening quotation mark
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) return failure(error(kEofString));
    char c = text_[pos_++];
    if (c == '"') break;
    if (c == '\\') {
      if (pos_ >= text_.size()) return failure(error(kEofString));
      char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          WIKI_TRY(read_unicode_escape(out));
          break;
        default:
          return failure(error(kInvalidEscape));
      }
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast in the condition keeps bytes from 0x80 up, which are negative where char is
      // signed, out of this branch.
      return failure(error("control character (\\u0000-\\u001F) found while parsing a string"));
    } else {
      out += c;
    }
  }
  // Raw bytes are copied unchecked above and tested once here, so the error is placed at the
  // closing quotation mark, not at the bad byte.
  if (!is_utf8(out)) return failure(error("invalid unicode code point"));
  return out;
}

// The '[' is stepped over unchecked, so the caller must have peeked it, which also moves the
// cursor past white space.
JsonStatus JsonReader::begin_array() {
  WIKI_TRY(enter());
  ++pos_;
  return {};
}

// Steps over the "," before every element but the first; false at `close`
// (not consumed). `eof` and `expected` name the end of the text and
// anything else standing where the "," belongs.
Result<bool, std::string> JsonReader::next_item(char close, std::string_view eof,
                                                std::string_view expected) {
  std::optional<char> c = peek();
  if (!c) return failure(peek_error(eof));
  if (*c == close) return false;
  // A "," before the first item is not consumed: "[,1]" takes the branch below, and the value
  // reader then refuses the comma.
  if (*c == ',' && !first_.back()) {
    ++pos_;
    c = peek();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    return failure(peek_error(expected));
  }
  if (!c) return failure(peek_error(kEofValue));
  // Only a "," can lead here with `close` next, as in "[1,]", because an empty container has
  // already returned above.
  if (*c == close) return failure(peek_error(kTrailingComma));
  return true;
}

Result<bool, std::string> JsonReader::next_element() {
  return next_item(']', kEofList, "expected `,` or `]`");
}

// After next_element() has returned false, the ']' is next and the level closes. The other
// branches answer a caller that stops early: with ", 2]" still unread the error is trailing
// characters, with ",]" it is the trailing comma.
JsonStatus JsonReader::end_array() {
  std::optional<char> c = peek();
  if (!c) return failure(peek_error(kEofList));
  if (*c == ']') {
    ++pos_;
    leave();
    return {};
  }
  if (*c == ',') {
    ++pos_;
    if (peek() == ']') return failure(peek_error(kTrailingComma));
  }
  return failure(peek_error(kTrailingCharacters));
}

JsonStatus JsonReader::begin_object() {
  WIKI_TRY(enter());
  ++pos_;
  return {};
}

// No key means that the '}' was reached; it stays unread for end_object(). Otherwise the cursor
// ends just after the key, and read_colon() has to come before the value.
Result<std::optional<std::string>, std::string> JsonReader::next_key() {
  WIKI_ASSIGN_OR_RETURN(bool more, next_item('}', kEofObject, "expected `,` or `}`"));
  if (!more) return std::optional<std::string>();
  if (peek() != '"') return failure(peek_error("key must be a string"));
  WIKI_ASSIGN_OR_RETURN(std::string key, read_string());
  return std::optional<std::string>(std::move(key));
}

JsonStatus JsonReader::read_colon() {
  std::optional<char> c = peek();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (!c) return failure(peek_error(kEofObject));
  return failure(peek_error("expected `:`"));
}

// Unlike end_array(), this reports any "," as a trailing comma without looking at what follows it.
JsonStatus JsonReader::end_object() {
  std::optional<char> c = peek();
  if (!c) return failure(peek_error(kEofObject));
  if (*c == '}') {
    ++pos_;
    leave();
    return {};
  }
  if (*c == ',') return failure(peek_error(kTrailingComma));
  return failure(peek_error(kTrailingCharacters));
}

// Closes the level as end_object() does, but anything other than '}', a "," included, is "expected
// value", placed one column earlier because error() is used.
JsonStatus JsonReader::end_variant_object() {
  std::optional<char> c = peek();
  if (!c) return failure(error(kEofObject));
  if (*c != '}') return failure(error(kExpectedValue));
  ++pos_;
  leave();
  return {};
}

JsonStatus JsonReader::finish() {
  if (peek()) return failure(peek_error(kTrailingCharacters));
  return {};
}

}  // namespace wiki
