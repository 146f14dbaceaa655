// JSON codecs of the five shared enumerations (their texts, in declaration
// order, also list the choices in "unknown variant" errors).
#pragma once

#include <cstddef>

#include "wiki_engine/json/codec.h"
#include "wiki_engine/records/enums.h"

namespace wiki {

template <>
struct EnumTraits<PageKind> {
  static constexpr std::size_t count = 5;
};
template <>
struct EnumTraits<BlockKind> {
  static constexpr std::size_t count = 8;
};
template <>
struct EnumTraits<RefKind> {
  static constexpr std::size_t count = 6;
};
template <>
struct EnumTraits<Provenance> {
  static constexpr std::size_t count = 3;
};
template <>
struct EnumTraits<VerificationStatus> {
  static constexpr std::size_t count = 4;
};

}  // namespace wiki
