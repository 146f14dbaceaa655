/*
 * Writes JSON text, compact or indented, by appending to a string. Each value and key first goes
 * through separate(), which adds the comma and line break due there. It decides from two pieces of
 * state: a stack with one flag per open container, true while that container is empty, and a flag
 * set between a key and its value. The order of calls is not checked, so the caller must pair each
 * begin with its end and write a key before each member's value.
 */
#include "wiki_engine/json/writer.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "wiki_engine/util/quoted_text.h"

namespace wiki {
namespace {

// Lays out the shortest digits of a number: `max_int_digits` bounds the
// plain form above 1, `min_kk` below 1 (see writer.h).
template <typename F>
std::string format_shortest(F v, int max_int_digits, int min_kk) {
  char buf[64];
  // Without a precision this gives the fewest digits that read back as the same F, so a float must
  // not be widened to double first. The value must be finite, as "inf" has no exponent to split
  // off.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);

  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
  // `k` counts the zeros to append: 1500 has the digits "15" and kk 4, so k is 2 and the result
  // "1500.0".
  const int k = kk - length;
  if (k >= 0 && kk <= max_int_digits) {
    out += digits;
    out.append(k, '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_int_digits) {
    // 12.5 has the digits "125" and kk 2, so the point goes after "12".
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > min_kk && kk <= 0) {
    // 0.0015 has the digits "15" and kk -2, so two zeros follow the point.
    out += "0.";
    out.append(-kk, '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

void append_indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

}  // namespace

// A double takes the exponent form from 1e16 up and below 1e-5, a float from 1e13 up and below
// 1e-6.
std::string format_f64(double v) { return format_shortest(v, 16, -5); }
std::string format_f32(float v) { return format_shortest(v, 13, -6); }

void append_json_string(std::string_view text, std::string& out) {
  append_quoted(text, QuoteStyle::kJson, out);
}

// A value after its key needs no separator, and neither does one outside any container. Otherwise
// only the first item goes without a comma.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (style_ == Style::kPretty) {
    out_ += empty_.back() ? "\n" : ",\n";
    append_indent(out_, empty_.size());
  } else if (!empty_.back()) {
    out_ += ',';
  }
  empty_.back() = false;
}

// The level is popped before indenting, so the bracket lines up with the line that opened it. An
// empty container stays "[]" or "{}" in the pretty style too.
void JsonWriter::close(char bracket) {
  bool was_empty = empty_.back();
  empty_.pop_back();
  if (style_ == Style::kPretty && !was_empty) {
    out_ += '\n';
    append_indent(out_, empty_.size());
  }
  out_ += bracket;
}

void JsonWriter::null_value() {
  separate();
  out_ += "null";
}

void JsonWriter::bool_value(bool v) {
  separate();
  out_ += v ? "true" : "false";
}

void JsonWriter::uint_value(uint64_t v) {
  separate();
  out_ += std::to_string(v);
}

void JsonWriter::int_value(int64_t v) {
  separate();
  out_ += std::to_string(v);
}

void JsonWriter::f32_value(float v) {
  separate();
  // JSON has no NaN or infinity, so both are written as null.
  out_ += std::isfinite(v) ? format_f32(v) : "null";
}

void JsonWriter::f64_value(double v) {
  separate();
  out_ += std::isfinite(v) ? format_f64(v) : "null";
}

void JsonWriter::string_value(std::string_view v) {
  separate();
  append_json_string(v, out_);
}

void JsonWriter::value(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::boolean:
      bool_value(v.get<bool>());
      break;
    case JsonValue::value_t::number_unsigned:
      uint_value(v.get<uint64_t>());
      break;
    case JsonValue::value_t::number_integer:
      int_value(v.get<int64_t>());
      break;
    case JsonValue::value_t::number_float:
      f64_value(v.get<double>());
      break;
    case JsonValue::value_t::string:
      string_value(v.get_ref<const std::string&>());
      break;
    case JsonValue::value_t::array:
      begin_array();
      for (const JsonValue& e : v) value(e);
      end_array();
      break;
    case JsonValue::value_t::object:
      begin_object();
      for (const auto& [k, e] : v.items()) {
        key(k);
        value(e);
      }
      end_object();
      break;
    default:  // null, and kinds this code never builds
      null_value();
  }
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  empty_.push_back(true);
}

void JsonWriter::key(std::string_view k) {
  separate();
  append_json_string(k, out_);
  out_ += style_ == Style::kPretty ? ": " : ":";
  // Makes the next separate() skip the comma, which this key has already dealt with.
  after_key_ = true;
}

void JsonWriter::end_object() { close('}'); }

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  empty_.push_back(true);
}

void JsonWriter::end_array() { close(']'); }

void write_json(const JsonValue& v, std::string& out) {
  JsonWriter w(out);
  w.value(v);
}

std::string to_json_text(const JsonValue& v) {
  std::string out;
  write_json(v, out);
  return out;
}

std::string to_json_pretty(const JsonValue& v) {
  std::string out;
  JsonWriter w(out, JsonWriter::Style::kPretty);
  w.value(v);
  return out;
}

std::string json_text_array(const std::vector<std::string>& texts) {
  std::string out;
  JsonWriter writer(out);
  writer.begin_array();
  for (const std::string& text : texts) writer.string_value(text);
  writer.end_array();
  return out;
}

// Pairs keep their order, and a repeated key is written again rather than merged.
std::string json_text_object(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  JsonWriter writer(out);
  writer.begin_object();
  for (const auto& [key, value] : pairs) {
    writer.key(key);
    writer.string_value(value);
  }
  writer.end_object();
  return out;
}

}  // namespace wiki
