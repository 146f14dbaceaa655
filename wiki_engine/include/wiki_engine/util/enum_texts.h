// Enumerations spelled by one table of texts: value i is spelled texts[i],
// in declaration order. The table is checked against the enumeration itself
// when it is built, so a value added without its text does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wiki {
namespace enum_detail {

// GCC and clang spell a named value in the signature as "E::Name" and any
// other value as "(E)7".
template <auto V>
constexpr bool is_named_value() {
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  return signature[signature.rfind('=') + 2] != '(';
}

// The number of named values 0, 1, 2, ... before the first gap.
template <typename E, std::size_t I = 0>
constexpr std::size_t named_value_count() {
  if constexpr (I < 256 && is_named_value<static_cast<E>(I)>()) {
    return named_value_count<E, I + 1>();
  } else {
    return I;
  }
}

}  // namespace enum_detail

// The table of E's texts, one per value, in declaration order.
template <typename E, typename... Texts>
constexpr std::array<std::string_view, sizeof...(Texts)> enum_texts(Texts... texts) {
  static_assert(sizeof...(Texts) == enum_detail::named_value_count<E>(),
                "an enumeration's table has one text for each of its values");
  return {std::string_view(texts)...};
}

template <typename E, std::size_t N>
constexpr std::string_view enum_text(const std::array<std::string_view, N>& texts, E value) {
  return texts[static_cast<std::size_t>(value)];
}

// An exact, case-sensitive match of a whole text; none otherwise.
template <typename E, std::size_t N>
constexpr std::optional<E> enum_from_text(const std::array<std::string_view, N>& texts,
                                          std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace wiki
