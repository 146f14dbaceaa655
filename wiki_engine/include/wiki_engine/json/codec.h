// Codec<T>: how one C++ type is written and read as JSON, used by every
// record through its field table (record.h). Each codec has
//   static void write(const T&, JsonWriter&);
//   static JsonValue to_value(const T&);
//   static JsonStatus read(JsonReader&, T&);            // text, positioned errors
//   static JsonStatus from_value(const JsonValue&, T&);  // generic value, no position
// Provided here: bool, integers (range-checked), float (f32), double,
// std::string, JsonValue, std::optional<T>, std::vector<T>, std::pair<A, B>
// and enumerations that declare EnumTraits<E>.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wiki_engine/json/errors.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/enum_texts.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// Chooses by type, at compile time, how a value travels between C++ and JSON, either as text
// through JsonWriter and JsonReader or as a generic JsonValue. The entry points at the end start
// with the codec of the outermost type, and optionals, lists and pairs call the codecs of what
// they hold in turn. Scalars read from text pass through from_value, while containers pull their
// elements from the reader one at a time. A failure returns at once through the WIKI_ macros, so
// an output may be partly filled and counts only when the status is ok.
template <typename T, typename Enable = void>
struct Codec;

// An enumeration opts in with `static constexpr auto texts`, the table of
// its texts made by enum_texts (util/enum_texts.h).
template <typename E>
struct EnumTraits;

namespace json_detail {

// The message carries no position; callers reading from text add one with JsonReader::error once
// the offending scalar has been consumed.
inline JsonStatus type_error(const JsonValue& found, std::string_view expected) {
  return failure(invalid_type_error(describe_json(found), expected));
}

// Scalars are read from text as a generic value and converted by the
// value reader, so both paths share one conversion and one set of texts;
// the position is added afterwards, after the scalar.
template <typename T>
JsonStatus read_scalar_text(JsonReader& r, T& out) {
  WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
  // An array or object is refused on its opening byte, before anything is consumed: read_scalar
  // would only say "expected value", while this names the type that was wanted.
  if (c == '[' || c == '{') return failure(r.invalid_type(Codec<T>::kExpected));
  WIKI_ASSIGN_OR_RETURN(JsonValue v, r.read_scalar());
  JsonStatus s = Codec<T>::from_value(v, out);
  if (!s.ok()) return failure(r.error(s.error()));
  return {};
}

// The name follows size and signedness, not the spelling of the type, so every 8-byte signed
// integer type reports "i64". It ends up in error messages as the expected type.
template <typename T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

}  // namespace json_detail

template <>
struct Codec<bool> {
  static constexpr std::string_view kExpected = "a boolean";
  static void write(bool v, JsonWriter& w) { w.bool_value(v); }
  static JsonValue to_value(bool v) { return JsonValue(v); }
  static JsonStatus read(JsonReader& r, bool& out) { return json_detail::read_scalar_text(r, out); }
  static JsonStatus from_value(const JsonValue& v, bool& out) {
    // No conversion from numbers or strings: 0, 1 and "true" are all type errors.
    if (!v.is_boolean()) return json_detail::type_error(v, kExpected);
    out = v.get<bool>();
    return {};
  }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view kExpected = json_detail::integer_name<T>();
  static void write(T v, JsonWriter& w) {
    if constexpr (std::is_signed_v<T>) {
      w.int_value(v);
    } else {
      w.uint_value(v);
    }
  }
  // Non-negative numbers are unsigned in a generic value.
  static JsonValue to_value(T v) {
    // For an unsigned T this test is never true and the value goes straight to the unsigned form.
    if (v < 0) return JsonValue(static_cast<int64_t>(v));
    return JsonValue(static_cast<uint64_t>(v));
  }
  static JsonStatus read(JsonReader& r, T& out) { return json_detail::read_scalar_text(r, out); }
  static JsonStatus from_value(const JsonValue& v, T& out) {
    using Limits = std::numeric_limits<T>;
    // Tested before the signed branch so that a value above the int64_t maximum is fetched as
    // uint64_t and never squeezed through int64_t.
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      // The comparison is made at 64 bits, before narrowing. Reading 300 into a uint8_t compares
      // 300 with 255 and fails; a cast first would have yielded 44.
      if (u > static_cast<uint64_t>(Limits::max()))
        return failure(invalid_value_error(describe_json(v), kExpected));
      out = static_cast<T>(u);
      return {};
    }
    if (v.is_number_integer()) {
      int64_t i = v.get<int64_t>();
      // A non-negative value stored as signed is checked against the maximum, a negative one
      // against the minimum. For int8_t, -128 fits and -129 does not; for an unsigned T any
      // negative value is refused by the signedness test, whatever its size.
      bool fits = i >= 0 ? static_cast<uint64_t>(i) <= static_cast<uint64_t>(Limits::max())
                         : std::is_signed_v<T> && i >= static_cast<int64_t>(Limits::min());
      if (!fits) return failure(invalid_value_error(describe_json(v), kExpected));
      out = static_cast<T>(i);
      return {};
    }
    // Floating-point numbers land here too: 1.0 is a type error for an integer field, not a 1.
    return json_detail::type_error(v, kExpected);
  }
};

// Floating-point fields accept any number; a 32-bit field keeps the nearest
// single-precision value and is widened only in a generic value.
template <typename T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr std::string_view kExpected = sizeof(T) == 4 ? "f32" : "f64";
  static void write(T v, JsonWriter& w) {
    if constexpr (sizeof(T) == 4) {
      w.f32_value(v);
    } else {
      w.f64_value(v);
    }
  }
  static JsonValue to_value(T v) {
    // JSON has no NaN or infinity, so null stands in for them. Reading that null back into a plain
    // floating-point field is a type error; into an optional one it gives none.
    if (!std::isfinite(v)) return JsonValue(nullptr);
    return JsonValue(static_cast<double>(v));
  }
  static JsonStatus read(JsonReader& r, T& out) { return json_detail::read_scalar_text(r, out); }
  static JsonStatus from_value(const JsonValue& v, T& out) {
    // Integers are converted, not refused, and may lose low digits: 16777217 read into a 32-bit
    // float becomes 16777216 under the default rounding.
    if (v.is_number_unsigned()) {
      out = static_cast<T>(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
      out = static_cast<T>(v.get<int64_t>());
    } else if (v.is_number_float()) {
      out = static_cast<T>(v.get<double>());
    } else {
      return json_detail::type_error(v, kExpected);
    }
    return {};
  }
};

template <>
struct Codec<std::string> {
  static constexpr std::string_view kExpected = "a string";
  static void write(const std::string& v, JsonWriter& w) { w.string_value(v); }
  static JsonValue to_value(const std::string& v) { return JsonValue(v); }
  static JsonStatus read(JsonReader& r, std::string& out) {
    return json_detail::read_scalar_text(r, out);
  }
  static JsonStatus from_value(const JsonValue& v, std::string& out) {
    if (!v.is_string()) return json_detail::type_error(v, kExpected);
    out = v.get_ref<const std::string&>();
    return {};
  }
};

// A field holding any JSON value (front matter, step payloads).
template <>
struct Codec<JsonValue> {
  static void write(const JsonValue& v, JsonWriter& w) { w.value(v); }
  static JsonValue to_value(const JsonValue& v) { return v; }
  static JsonStatus read(JsonReader& r, JsonValue& out) {
    WIKI_ASSIGN_OR_RETURN(out, r.read_value());
    return {};
  }
  static JsonStatus from_value(const JsonValue& v, JsonValue& out) {
    out = v;
    return {};
  }
};

// None is null; null reads as none.
template <typename T>
struct Codec<std::optional<T>> {
  static void write(const std::optional<T>& v, JsonWriter& w) {
    if (v) {
      Codec<T>::write(*v, w);
    } else {
      w.null_value();
    }
  }
  static JsonValue to_value(const std::optional<T>& v) {
    return v ? Codec<T>::to_value(*v) : JsonValue(nullptr);
  }
  static JsonStatus read(JsonReader& r, std::optional<T>& out) {
    WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
    // Among JSON values only null begins with "n", so one byte decides. read_scalar still checks
    // the rest of the word. In a nested optional, null always empties the outermost level.
    if (c == 'n') {
      WIKI_TRY(r.read_scalar());
      out.reset();
      return {};
    }
    // The value is read into a temporary, so a failure leaves `out` as it was.
    T inner{};
    WIKI_TRY(Codec<T>::read(r, inner));
    out = std::move(inner);
    return {};
  }
  static JsonStatus from_value(const JsonValue& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T inner{};
    WIKI_TRY(Codec<T>::from_value(v, inner));
    out = std::move(inner);
    return {};
  }
};

template <typename T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view kExpected = "a sequence";
  static void write(const std::vector<T>& v, JsonWriter& w) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write(e, w);
    w.end_array();
  }
  static JsonValue to_value(const std::vector<T>& v) {
    JsonValue array = JsonValue::array();
    for (const T& e : v) array.push_back(Codec<T>::to_value(e));
    return array;
  }
  static JsonStatus read(JsonReader& r, std::vector<T>& out) {
    WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
    if (c != '[') return failure(r.invalid_type(kExpected));
    WIKI_TRY(r.begin_array());
    // Earlier contents are dropped only once the opening bracket has been accepted. An element
    // that fails later leaves the ones before it in `out`.
    out.clear();
    for (;;) {
      // Must be asked before each element, since it also deals with what separates them. At "]" it
      // answers false without consuming it, which leaves the bracket for end_array.
      WIKI_ASSIGN_OR_RETURN(bool more, r.next_element());
      if (!more) break;
      T element{};
      WIKI_TRY(Codec<T>::read(r, element));
      out.push_back(std::move(element));
    }
    return r.end_array();
  }
  static JsonStatus from_value(const JsonValue& v, std::vector<T>& out) {
    if (!v.is_array()) return json_detail::type_error(v, kExpected);
    out.clear();
    for (const JsonValue& e : v) {
      T element{};
      WIKI_TRY(Codec<T>::from_value(e, element));
      out.push_back(std::move(element));
    }
    return {};
  }
};

// A pair is a two-element array, such as a property [key, value].
template <typename A, typename B>
struct Codec<std::pair<A, B>> {
  static constexpr std::string_view kExpected = "a tuple of size 2";
  static void write(const std::pair<A, B>& v, JsonWriter& w) {
    w.begin_array();
    Codec<A>::write(v.first, w);
    Codec<B>::write(v.second, w);
    w.end_array();
  }
  static JsonValue to_value(const std::pair<A, B>& v) {
    return JsonValue::array({Codec<A>::to_value(v.first), Codec<B>::to_value(v.second)});
  }
  static JsonStatus read(JsonReader& r, std::pair<A, B>& out) {
    WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
    if (c != '[') return failure(r.invalid_type(kExpected));
    WIKI_TRY(r.begin_array());
    // Elements are read strictly in order, and a third one is refused by end_array, which accepts
    // nothing but "]".
    WIKI_TRY(read_element(r, 0, out.first));
    WIKI_TRY(read_element(r, 1, out.second));
    return r.end_array();
  }
  static JsonStatus from_value(const JsonValue& v, std::pair<A, B>& out) {
    if (!v.is_array()) return json_detail::type_error(v, kExpected);
    // Length checks alternate with the elements so that errors come in the same order as from
    // text: in a one-element array whose element has the wrong type, the type error is reported,
    // not the length.
    if (v.size() < 1) return failure(invalid_length_error(0, kExpected));
    WIKI_TRY(Codec<A>::from_value(v[0], out.first));
    if (v.size() < 2) return failure(invalid_length_error(1, kExpected));
    WIKI_TRY(Codec<B>::from_value(v[1], out.second));
    if (v.size() > 2) return failure(invalid_length_error(v.size(), "fewer elements in array"));
    return {};
  }

 private:
  // `index` doubles as the number of elements found: an empty array fails at index 0 with length
  // 0, and [7] fails at index 1 with length 1.
  template <typename E>
  static JsonStatus read_element(JsonReader& r, std::size_t index, E& out) {
    WIKI_ASSIGN_OR_RETURN(bool more, r.next_element());
    if (!more) {
      // The closing bracket is consumed first so that the length error is positioned after it.
      WIKI_TRY(r.end_array());
      return failure(r.error(invalid_length_error(index, kExpected)));
    }
    return Codec<E>::read(r, out);
  }
};

// An enumeration is its text as a JSON string; reading also takes an object
// whose only key is the text and whose value is null.
// Detection by constant rather than std::void_t: clang treats two partial
// specializations on void_t<...> as the same one.
template <typename E>
inline constexpr bool kHasEnumTraits = requires {
  EnumTraits<E>::texts;
};

// Applies only where EnumTraits<E> is defined with a `texts` member; otherwise Codec<E> stays
// undefined and using it does not compile. The traits must be visible before the first use,
// because the constant is evaluated once per type. Integer and floating-point types must not have
// traits, or two specializations would match.
template <typename E>
struct Codec<E, std::enable_if_t<kHasEnumTraits<E>>> {
  static constexpr std::span<const std::string_view> texts() { return EnumTraits<E>::texts; }
  static constexpr std::optional<E> parse(std::string_view text) {
    return enum_from_text<E>(EnumTraits<E>::texts, text);
  }
  static constexpr std::string_view text(E v) { return enum_text(EnumTraits<E>::texts, v); }

  static void write(E v, JsonWriter& w) { w.string_value(text(v)); }
  static JsonValue to_value(E v) { return JsonValue(std::string(text(v))); }

  static JsonStatus read(JsonReader& r, E& out) {
    WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
    if (c == '"') return read_variant(r, out);
    // A number, boolean, null or array gets a plain "expected value" at the byte looked at,
    // whereas from_value reports a type error for the same input.
    if (c != '{') return failure(r.peek_error("expected value"));
    WIKI_TRY(r.begin_object());
    WIKI_ASSIGN_OR_RETURN(char k, r.peek_value());
    if (k != '"') return failure(r.invalid_type("variant identifier"));
    // The key is read as a scalar string rather than through next_key, so both forms share one
    // lookup and an unknown text is reported right after the key, before its value is looked at.
    WIKI_TRY(read_variant(r, out));
    WIKI_TRY(r.read_colon());
    WIKI_ASSIGN_OR_RETURN(char u, r.peek_value());
    if (u != 'n') return failure(r.invalid_type("unit"));
    WIKI_TRY(r.read_scalar());
    return r.end_variant_object();
  }

  static JsonStatus from_value(const JsonValue& v, E& out) {
    if (v.is_string()) return match(v.get_ref<const std::string&>(), out);
    if (!v.is_object()) return json_detail::type_error(v, "string or map");
    // Refuses the empty object as well as one with several keys, and guarantees that the begin()
    // below points at an entry.
    if (v.size() != 1) return failure(invalid_value_error("map", "map with a single key"));
    auto entry = v.items().begin();
    WIKI_TRY(match(entry.key(), out));
    // The key has been matched by now, so `out` is already set when this check fails.
    if (!entry.value().is_null()) return json_detail::type_error(entry.value(), "unit");
    return {};
  }

 private:
  static JsonStatus match(std::string_view text, E& out) {
    std::optional<E> value = parse(text);
    if (!value) return failure(unknown_variant_error(text, texts()));
    out = *value;
    return {};
  }
  // The next byte must be a quote, which both callers check first; the string reference taken from
  // the scalar depends on it.
  static JsonStatus read_variant(JsonReader& r, E& out) {
    WIKI_ASSIGN_OR_RETURN(JsonValue text, r.read_scalar());
    JsonStatus s = match(text.get_ref<const std::string&>(), out);
    if (!s.ok()) return failure(r.error(s.error()));
    return {};
  }
};

// Whole-text entry points: exactly one value (white space around it only).
template <typename T>
Result<T, std::string> read_json_text(std::string_view text) {
  // The reader keeps only a view of `text`, which must stay alive until finish() returns. Without
  // finish(), input such as "1 2" would be accepted as 1.
  JsonReader reader(text);
  T out{};
  WIKI_TRY(Codec<T>::read(reader, out));
  WIKI_TRY(reader.finish());
  return out;
}

// Errors from here have no line or column, since a generic value no longer knows where it stood in
// a text.
template <typename T>
Result<T, std::string> read_json_value(const JsonValue& value) {
  T out{};
  WIKI_TRY(Codec<T>::from_value(value, out));
  return out;
}

template <typename T>
void write_json_text(const T& v, std::string& out) {
  JsonWriter w(out);
  Codec<T>::write(v, w);
}

// Differs from write_json_text only in the writer's style; the codecs are the same, so both forms
// carry the same data.
template <typename T>
void write_json_pretty(const T& v, std::string& out) {
  JsonWriter w(out, JsonWriter::Style::kPretty);
  Codec<T>::write(v, w);
}

template <typename T>
JsonValue to_json_value(const T& v) {
  return Codec<T>::to_value(v);
}

}  // namespace wiki
