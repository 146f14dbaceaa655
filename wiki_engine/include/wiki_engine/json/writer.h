// Writing JSON text, compact or pretty (two-space indent). Records keep
// their declaration order (the codec writes keys in that order); generic
// values come out with their object keys in byte order.
//
// Numbers: floats in the shortest form that reads back as the same number
// at their own precision. Plain decimal is used while the value has at most
// 16 (64-bit) or 13 (32-bit) digits before the point and, below 1, fewer
// than 5 (64-bit) or 6 (32-bit) zeros after it, and a whole value then keeps
// ".0" (1.0). Beyond that the exponent form is used, without ".0": 1e20,
// 1.5e-7. NaN and the infinities are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wiki_engine/json/value.h"

namespace wiki {

class JsonWriter {
 public:
  enum class Style { kCompact, kPretty };

  explicit JsonWriter(std::string& out, Style style = Style::kCompact) : out_(out), style_(style) {}

  void null_value();
  void bool_value(bool v);
  void uint_value(uint64_t v);
  void int_value(int64_t v);
  void f32_value(float v);
  void f64_value(double v);
  void string_value(std::string_view v);
  void value(const JsonValue& v);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

 private:
  void separate();
  void close(char bracket);

  std::string& out_;
  Style style_;
  std::vector<bool> empty_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

// Compact text of a generic value, appended / returned.
void write_json(const JsonValue& v, std::string& out);
std::string to_json_text(const JsonValue& v);
// serde-style pretty text: `{\n  "a": 1\n}`, empty containers as [] and {}.
std::string to_json_pretty(const JsonValue& v);

// A JSON string literal: \" \\ \b \t \n \f \r, other controls as \u00xx,
// every other byte unchanged.
void append_json_string(std::string_view text, std::string& out);

// Shortest round-trip text of a finite number (see above).
std::string format_f64(double v);
std::string format_f32(float v);

// A compact JSON array of the texts, in order: a list of ids bound as one
// parameter and read back in SQL with json_each.
std::string json_text_array(const std::vector<std::string>& texts);

// A compact JSON object of the pairs, in order, each key once: a map bound
// as one parameter and read back in SQL with json_each (key, value).
std::string json_text_object(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace wiki
