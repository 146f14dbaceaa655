/*
 * Builds the texts of errors about JSON of the wrong shape. A found value is first put into words
 * by describe_json, and that text then goes into a message builder together with what was
 * expected. The builders only join strings, so a backquote inside a field name is not escaped.
 */
#include "wiki_engine/json/errors.h"

#include <cmath>

#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/debug_quote.h"

namespace wiki {

// Scalars are shown with their value, strings in full, while containers are named by kind alone,
// which keeps their contents out of the message.
std::string describe_json(const JsonValue& found) {
  switch (found.type()) {
    case JsonValue::value_t::boolean:
      return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case JsonValue::value_t::number_unsigned:
      return "integer `" + std::to_string(found.get<uint64_t>()) + "`";
    case JsonValue::value_t::number_integer:
      return "integer `" + std::to_string(found.get<int64_t>()) + "`";
    case JsonValue::value_t::number_float: {
      double d = found.get<double>();
      // NaN and the infinities are named here because format_f64 needs a number with an exponent
      // to take apart.
      std::string text = std::isnan(d)   ? "NaN"
                         : std::isinf(d) ? (d > 0 ? "inf" : "-inf")
                                         : format_f64(d);
      return "floating point `" + text + "`";
    }
    case JsonValue::value_t::string:
      return "string " + quote_debug(found.get_ref<const std::string&>());
    case JsonValue::value_t::array:
      return "sequence";
    case JsonValue::value_t::object:
      return "map";
    default:
      // Kinds without a case of their own end here too, not just null.
      return "null";
  }
}

std::string invalid_type_error(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value_error(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length_error(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_error(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string duplicate_field_error(std::string_view field) {
  return "duplicate field `" + std::string(field) + "`";
}

// Variants a and b give "expected one of `a`, `b`".
std::string unknown_variant_error(std::string_view text,
                                  std::span<const std::string_view> variants) {
  std::string out = "unknown variant `" + std::string(text) + "`, expected one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += variants[i];
    out += '`';
  }
  return out;
}

}  // namespace wiki
