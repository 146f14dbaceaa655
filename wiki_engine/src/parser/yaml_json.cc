// YAML events to a JSON value. Plain scalars resolve by the YAML 1.2 core
// schema ("yes" stays a string); whatever JSON cannot hold fails the whole
// conversion.
#include <yaml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/parser/front_matter.h"

namespace wiki {
namespace {

// Deeper values could not be read back by the JSON reader.
constexpr size_t kMaxDepth = 127;
// Bounds the expansion of aliases ("billion laughs").
constexpr size_t kMaxNodes = 100000;

// Long form of the "!!" shorthand as libyaml reports it: "!!int" arrives as this prefix followed
// by "int".
constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

// Owns the libyaml parser. The parser reads straight from the caller's text, so that text has to
// outlive this object.
class YamlParser {
 public:
  explicit YamlParser(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
  }
  ~YamlParser() { yaml_parser_delete(&parser_); }
  YamlParser(const YamlParser&) = delete;
  YamlParser& operator=(const YamlParser&) = delete;

  // The next event, or false on a syntax error.
  bool next(yaml_event_t* event) { return yaml_parser_parse(&parser_, event) != 0; }

 private:
  yaml_parser_t parser_;
};

// Owns one libyaml event. The destructor frees it only after fill(), so an event whose parse
// failed is left alone.
class Event {
 public:
  yaml_event_t* get() { return &event_; }
  ~Event() {
    if (filled_) yaml_event_delete(&event_);
  }
  void fill() { filled_ = true; }

 private:
  yaml_event_t event_{};
  bool filled_ = false;
};

// An absent tag or anchor is a null pointer and becomes an empty view. The view borrows the
// event's memory, so it must be copied to outlast the event.
std::string_view text_of(const yaml_char_t* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Empty text is no number, which keeps a lone "+" or "-" from passing as an integer.
bool is_digits(std::string_view s, bool (*digit)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!digit(c)) return false;
  }
  return true;
}
bool dec(char c) { return c >= '0' && c <= '9'; }
bool oct(char c) { return c >= '0' && c <= '7'; }
bool hex(char c) { return dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// NotThisType lets the next resolver try the text; Unrepresentable ends the conversion, because
// the text has a YAML meaning that JSON cannot carry.
enum class Resolved { Value, NotThisType, Unrepresentable };

// Empty text counts as null, so "key:" with nothing after it gives null.
Resolved resolve_null(std::string_view s, JsonValue* out) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") {
    *out = nullptr;
    return Resolved::Value;
  }
  return Resolved::NotThisType;
}

Resolved resolve_bool(std::string_view s, JsonValue* out) {
  if (s == "true" || s == "True" || s == "TRUE") {
    *out = true;
  } else if (s == "false" || s == "False" || s == "FALSE") {
    *out = false;
  } else {
    return Resolved::NotThisType;
  }
  return Resolved::Value;
}

// Octal and hexadecimal take no sign: "0o17" is 15 and "0x1F" is 31, but "-0x1F" fails the decimal
// test and ends up a string.
Resolved resolve_int(std::string_view s, JsonValue* out) {
  int base = 10;
  bool negative = false;
  std::string_view digits = s;
  if (s.size() > 2 && s.substr(0, 2) == "0o" && is_digits(s.substr(2), oct)) {
    base = 8;
    digits = s.substr(2);
  } else if (s.size() > 2 && s.substr(0, 2) == "0x" && is_digits(s.substr(2), hex)) {
    base = 16;
    digits = s.substr(2);
  } else {
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    if (!is_digits(digits, dec)) return Resolved::NotThisType;
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The digits are already checked, so a failure here means overflow: 18446744073709551616 fails
  // the conversion instead of falling through to a rounded float.
  if (ec != std::errc() || end != digits.data() + digits.size()) return Resolved::Unrepresentable;
  if (!negative) {
    // Values up to INT64_MAX are stored signed and larger ones unsigned, which covers the range up
    // to UINT64_MAX.
    if (magnitude <= static_cast<uint64_t>(INT64_MAX)) {
      *out = static_cast<int64_t>(magnitude);
    } else {
      *out = magnitude;
    }
  } else if (magnitude <= static_cast<uint64_t>(INT64_MAX) + 1) {
    *out = static_cast<int64_t>(0 - magnitude);
  } else {
    return Resolved::Unrepresentable;
  }
  return Resolved::Value;
}

Resolved resolve_float(std::string_view s, JsonValue* out) {
  std::string_view body = s;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  // Infinity may carry a sign but NaN may not, hence the comparison with s: "-.nan" goes on to the
  // digit count and is a string.
  if (body == ".inf" || body == ".Inf" || body == ".INF" || s == ".nan" || s == ".NaN" ||
      s == ".NAN") {
    return Resolved::Unrepresentable;
  }
  // [0-9]* ( "." [0-9]* )? ( [eE] [-+]? [0-9]+ )? with a digit before or after the point.
  size_t i = 0;
  size_t int_digits = 0, frac_digits = 0;
  while (i < body.size() && dec(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && dec(body[i])) ++i, ++frac_digits;
  }
  // Rejects "." and a bare sign, while "1." and ".5" pass.
  if (int_digits + frac_digits == 0) return Resolved::NotThisType;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && dec(body[i])) ++i, ++exp_digits;
    // "1e" has no exponent digits, so it stays a string.
    if (exp_digits == 0) return Resolved::NotThisType;
  }
  if (i != body.size()) return Resolved::NotThisType;
  // from_chars takes no leading "+".
  std::string_view number = s[0] == '+' ? s.substr(1) : s;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Text of the right form can still be out of range: "1e400" fails the conversion.
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return Resolved::Unrepresentable;
  }
  *out = value;
  return Resolved::Value;
}

// The value of a scalar; none when it cannot become JSON.
std::optional<JsonValue> scalar_value(const yaml_event_t& event) {
  std::string_view value(reinterpret_cast<const char*>(event.data.scalar.value),
                         event.data.scalar.length);
  std::string_view tag = text_of(event.data.scalar.tag);
  bool plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;

  using Resolver = Resolved (*)(std::string_view, JsonValue*);
  std::vector<Resolver> resolvers;
  // Quoted and block scalars without a tag are strings whatever they spell, so "true" in quotes is
  // no boolean. Plain ones try the resolvers in order, with integers before floats because the
  // float grammar also matches "12" and would turn it into a double.
  if (tag.empty()) {
    if (!plain) return JsonValue(std::string(value));
    resolvers = {resolve_null, resolve_bool, resolve_int, resolve_float};
  } else if (tag == "!") {
    return JsonValue(std::string(value));
  } else if (tag.substr(0, kTagPrefix.size()) == kTagPrefix) {
    std::string_view name = tag.substr(kTagPrefix.size());
    if (name == "str") return JsonValue(std::string(value));
    if (name == "null") resolvers = {resolve_null};
    if (name == "bool") resolvers = {resolve_bool};
    if (name == "int") resolvers = {resolve_int};
    // Integer syntax is accepted under a float tag, and the result is widened below: "!!float 3"
    // gives 3.0.
    if (name == "float") resolvers = {resolve_int, resolve_float};
    // Other tags under the prefix, such as "!!binary", have no JSON counterpart here.
    if (resolvers.empty()) return std::nullopt;
  } else {
    return std::nullopt;
  }

  JsonValue out;
  for (Resolver resolve : resolvers) {
    switch (resolve(value, &out)) {
      case Resolved::Value:
        if (tag.empty() || !tag.ends_with("float")) return out;
        return JsonValue(out.get<double>());
      case Resolved::Unrepresentable:
        return std::nullopt;
      case Resolved::NotThisType:
        break;
    }
  }
  // An explicit tag whose text does not fit it.
  if (!tag.empty()) return std::nullopt;
  return JsonValue(std::string(value));
}

bool collection_tag_ok(const yaml_char_t* raw, std::string_view expected) {
  std::string_view tag = text_of(raw);
  return tag.empty() || tag == "!" || tag == std::string(kTagPrefix) + std::string(expected);
}

// Counts the value itself and everything nested in it; object keys are not counted.
size_t count_nodes(const JsonValue& v) {
  size_t n = 1;
  if (v.is_structured()) {
    for (const auto& child : v) n += count_nodes(child);
  }
  return n;
}

// One collection still open. Its anchor waits here until the collection is complete.
struct Frame {
  JsonValue value;  // an object or an array
  std::string anchor;
  std::optional<std::string> key;  // objects: the key waiting for its value
};

// Assembles the value from events. Open collections sit on a stack, and each finished value goes
// to the innermost one, or becomes the root when none is open. In an object, values alternate
// between key and content, with Frame::key telling which comes next.
class Builder {
 public:
  // False when the value cannot be placed (a complex or duplicate key).
  bool add(JsonValue value, const std::string& anchor, size_t nodes) {
    node_count_ += nodes;
    if (node_count_ > kMaxNodes) return false;
    // Stored before the value is moved away. A reused anchor name replaces the earlier value for
    // the aliases that follow.
    if (!anchor.empty()) anchors_[anchor] = value;
    if (stack_.empty()) {
      if (root_) return false;
      root_ = std::move(value);
      return true;
    }
    Frame& top = stack_.back();
    if (top.value.is_array()) {
      top.value.push_back(std::move(value));
      return true;
    }
    if (!top.key) {
      if (!value.is_string()) return false;
      top.key = value.get<std::string>();
      return true;
    }
    // A repeated key fails the conversion; neither value silently wins.
    if (top.value.contains(*top.key)) return false;
    top.value[*top.key] = std::move(value);
    top.key.reset();
    return true;
  }

  // A scalar in key position keeps its text as written.
  bool add_scalar(const yaml_event_t& event) {
    std::string anchor(text_of(event.data.scalar.anchor));
    // Keys skip type resolution, since JSON keys are strings: "1: x" gets the key "1". The anchor
    // is recorded here, so an alias to that key also yields the string.
    if (expecting_key()) {
      std::string text(reinterpret_cast<const char*>(event.data.scalar.value),
                       event.data.scalar.length);
      if (!anchor.empty()) anchors_[anchor] = JsonValue(text);
      return add(JsonValue(std::move(text)), std::string(), 1);
    }
    std::optional<JsonValue> value = scalar_value(event);
    if (!value) return false;
    return add(std::move(*value), anchor, 1);
  }

  bool open(JsonValue empty, const yaml_char_t* anchor) {
    // A collection cannot be a key. With 127 collections open, the next one is refused.
    if (expecting_key() || stack_.size() >= kMaxDepth) return false;
    stack_.push_back(Frame{std::move(empty), std::string(text_of(anchor)), std::nullopt});
    return true;
  }

  bool close() {
    if (stack_.empty()) return false;
    // The frame is popped first, so that add() sees the parent on top and puts the finished
    // collection there.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    return add(std::move(frame.value), frame.anchor, 1);
  }

  bool alias(const yaml_char_t* anchor) {
    if (expecting_key()) return false;
    auto it = anchors_.find(std::string(text_of(anchor)));
    // A collection's anchor is recorded only when it closes, so an alias inside the collection it
    // names finds nothing, or an earlier value of the same name.
    if (it == anchors_.end()) return false;
    // The alias is expanded into a full copy and counted in full: a list of ten scalars adds 11
    // nodes at each use.
    return add(it->second, std::string(), count_nodes(it->second));
  }

  // Input without a document gives a default value. The root is moved out, so call this once.
  JsonValue result() { return root_ ? std::move(*root_) : JsonValue(); }

 private:
  bool expecting_key() const {
    return !stack_.empty() && stack_.back().value.is_object() && !stack_.back().key;
  }

  std::vector<Frame> stack_;
  std::optional<JsonValue> root_;
  std::map<std::string, JsonValue> anchors_;
  size_t node_count_ = 0;
};

}  // namespace

// Pulls events until the stream ends. For "a: [1, 2]" the mapping opens an object, "a" becomes its
// pending key, the sequence opens an array that takes 1 and 2, its end stores the array under "a",
// and the mapping's end makes the object the root. Nothing is returned before the stream end, so a
// late syntax error discards the whole result.
std::optional<JsonValue> yaml_to_json(std::string_view yaml) {
  YamlParser parser(yaml);
  Builder builder;
  int documents = 0;
  for (;;) {
    // Declared inside the loop so that each event is freed before the next is read, on early
    // returns too.
    Event event;
    if (!parser.next(event.get())) return std::nullopt;
    event.fill();
    const yaml_event_t& e = *event.get();
    bool ok = true;
    switch (e.type) {
      case YAML_STREAM_END_EVENT:
        return builder.result();
      case YAML_DOCUMENT_START_EVENT:
        // A second document in the stream fails the conversion.
        ok = ++documents == 1;
        break;
      case YAML_SCALAR_EVENT:
        ok = builder.add_scalar(e);
        break;
      case YAML_SEQUENCE_START_EVENT:
        ok = collection_tag_ok(e.data.sequence_start.tag, "seq") &&
             builder.open(JsonValue::array(), e.data.sequence_start.anchor);
        break;
      case YAML_MAPPING_START_EVENT:
        ok = collection_tag_ok(e.data.mapping_start.tag, "map") &&
             builder.open(JsonValue::object(), e.data.mapping_start.anchor);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        ok = builder.close();
        break;
      case YAML_ALIAS_EVENT:
        ok = builder.alias(e.data.alias.anchor);
        break;
      default:
        // Stream start and document end carry no value to place.
        break;
    }
    if (!ok) return std::nullopt;
  }
}

}  // namespace wiki
