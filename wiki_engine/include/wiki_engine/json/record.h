// Records: one field table per record drives writing and reading in both
// forms (object by key, array by position). A record declares
//
//   template <>
//   struct RecordTraits<Ref> {
//     static constexpr std::string_view name = "Ref";
//     static inline const auto fields = std::make_tuple(
//         field("src_block", &Ref::src_block), field("target", &Ref::target), ...);
//   };
//
// and then has Codec<Ref>, also as an element of lists and nested records.
// field(): required. optional_field(): absent in an object means none (the
// array form still needs the element). defaulted_field(): absent, or left
// off the end of an array, takes the default.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "wiki_engine/json/codec.h"

namespace wiki {

template <typename R>
struct RecordTraits;

enum class FieldRule { kRequired, kOptional, kDefaulted };

template <typename R, typename M>
struct Field {
  using member_type = M;
  std::string_view key;
  M R::*member;
  FieldRule rule;
  M default_value;
};

template <typename R, typename M>
Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, FieldRule::kRequired, M{}};
}

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <typename R, typename M>
Field<R, M> optional_field(std::string_view key, M R::*member) {
  static_assert(kIsOptional<M>, "an optional field holds a std::optional");
  return {key, member, FieldRule::kOptional, M{}};
}

template <typename R, typename M>
Field<R, M> defaulted_field(std::string_view key, M R::*member,
                            std::type_identity_t<M> default_value = M{}) {
  return {key, member, FieldRule::kDefaulted, std::move(default_value)};
}

namespace json_detail {

// Calls f(index, field) for each field in order while f returns true.
template <typename Tuple, typename F>
bool each_field(const Tuple& fields, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (f(I, std::get<I>(fields)) && ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

}  // namespace json_detail

template <typename R>
inline constexpr bool kHasRecordTraits = requires {
  RecordTraits<R>::fields;
};

template <typename R>
struct Codec<R, std::enable_if_t<kHasRecordTraits<R>>> {
  using Fields = std::decay_t<decltype(RecordTraits<R>::fields)>;
  static constexpr std::size_t kCount = std::tuple_size_v<Fields>;

  static std::string expected() { return "struct " + std::string(RecordTraits<R>::name); }
  static std::string expected_length() {
    return expected() + " with " + std::to_string(kCount) + " elements";
  }

  static void write(const R& rec, JsonWriter& w) {
    w.begin_object();
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t, const auto& f) {
      w.key(f.key);
      Codec<member_t<decltype(f)>>::write(rec.*f.member, w);
      return true;
    });
    w.end_object();
  }

  static JsonValue to_value(const R& rec) {
    JsonValue object = JsonValue::object();
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t, const auto& f) {
      object[std::string(f.key)] = Codec<member_t<decltype(f)>>::to_value(rec.*f.member);
      return true;
    });
    return object;
  }

  static JsonStatus read(JsonReader& r, R& out) {
    WIKI_ASSIGN_OR_RETURN(char c, r.peek_value());
    if (c == '{') return read_object(r, out);
    if (c == '[') return read_array(r, out);
    return failure(r.invalid_type(expected()));
  }

  static JsonStatus from_value(const JsonValue& v, R& out) {
    if (v.is_object()) return object_from_value(v, out);
    if (v.is_array()) return array_from_value(v, out);
    return json_detail::type_error(v, expected());
  }

 private:
  template <typename F>
  using member_t = typename std::remove_cvref_t<F>::member_type;

  // Unseen fields in declaration order: the first required one fails,
  // the others become none or their default.
  static JsonStatus fill_unseen(const std::array<bool, kCount>& seen, R& out) {
    JsonStatus status;
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t i, const auto& f) {
      if (seen[i]) return true;
      if (f.rule == FieldRule::kRequired) {
        status = failure(missing_field_error(f.key));
        return false;
      }
      out.*f.member = f.default_value;
      return true;
    });
    return status;
  }

  // The position of the field named `key` in the table; kCount for none.
  static std::size_t field_index(std::string_view key) {
    std::size_t found = kCount;
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t i, const auto& f) {
      if (f.key != key) return true;
      found = i;
      return false;
    });
    return found;
  }

  // Runs `read(field)` on the field at `index`.
  template <typename Read>
  static JsonStatus with_field(std::size_t index, Read&& read) {
    JsonStatus status;
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t i, const auto& f) {
      if (i != index) return true;
      status = read(f);
      return false;
    });
    return status;
  }

  static JsonStatus read_object(JsonReader& r, R& out) {
    std::array<bool, kCount> seen{};
    WIKI_TRY(r.begin_object());
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(std::optional<std::string> key, r.next_key());
      if (!key) break;
      const std::size_t index = field_index(*key);
      if (index < kCount && seen[index]) return failure(r.error(duplicate_field_error(*key)));
      WIKI_TRY(r.read_colon());
      if (index == kCount) {  // not a field: read and dropped
        WIKI_TRY(r.skip_value());
        continue;
      }
      seen[index] = true;
      WIKI_TRY(with_field(index, [&](const auto& f) {
        return Codec<member_t<decltype(f)>>::read(r, out.*f.member);
      }));
    }
    WIKI_TRY(r.end_object());
    JsonStatus filled = fill_unseen(seen, out);
    if (!filled.ok()) return failure(r.error(filled.error()));
    return {};
  }

  static JsonStatus read_array(JsonReader& r, R& out) {
    WIKI_TRY(r.begin_array());
    bool ended = false;
    JsonStatus status;
    std::size_t short_at = kCount;
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t i, const auto& f) {
      if (!ended) {
        Result<bool, std::string> more = r.next_element();
        if (!more.ok()) {
          status = failure(std::move(more).error());
          return false;
        }
        ended = !*more;
      }
      if (!ended) {
        status = Codec<member_t<decltype(f)>>::read(r, out.*f.member);
        return status.ok();
      }
      if (f.rule == FieldRule::kDefaulted) {
        out.*f.member = f.default_value;
        return true;
      }
      short_at = i;
      return false;
    });
    WIKI_TRY(status);
    WIKI_TRY(r.end_array());
    if (short_at < kCount)
      return failure(r.error(invalid_length_error(short_at, expected_length())));
    return {};
  }

  static JsonStatus object_from_value(const JsonValue& v, R& out) {
    std::array<bool, kCount> seen{};
    for (auto it = v.begin(); it != v.end(); ++it) {
      // Named references, not a structured binding: clang 14 cannot capture
      // bindings in the lambda below.
      const JsonValue& member = it.value();
      const std::size_t index = field_index(it.key());
      if (index == kCount) continue;
      seen[index] = true;
      WIKI_TRY(with_field(index, [&](const auto& f) {
        return Codec<member_t<decltype(f)>>::from_value(member, out.*f.member);
      }));
    }
    return fill_unseen(seen, out);
  }

  static JsonStatus array_from_value(const JsonValue& v, R& out) {
    JsonStatus status;
    json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t i, const auto& f) {
      if (i < v.size()) {
        status = Codec<member_t<decltype(f)>>::from_value(v[i], out.*f.member);
      } else if (f.rule == FieldRule::kDefaulted) {
        out.*f.member = f.default_value;
      } else {
        status = failure(invalid_length_error(i, expected_length()));
      }
      return status.ok();
    });
    WIKI_TRY(status);
    if (v.size() > kCount)
      return failure(invalid_length_error(v.size(), "fewer elements in array"));
    return {};
  }
};

}  // namespace wiki
