// The texts of the five shared enumerations, one table each, in declaration
// order; the JSON codecs read and write them, and "unknown variant" errors
// list the choices in that order.
#pragma once

#include "wiki_engine/json/codec.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/util/enum_texts.h"

namespace wiki {

template <>
struct EnumTraits<PageKind> {
  static constexpr auto texts = enum_texts<PageKind>("daily", "concept", "source", "page", "raw");
};
template <>
struct EnumTraits<BlockKind> {
  static constexpr auto texts = enum_texts<BlockKind>("heading", "paragraph", "list_item", "code",
                                                      "quote", "table", "image", "math");
};
template <>
struct EnumTraits<RefKind> {
  static constexpr auto texts =
      enum_texts<RefKind>("block_ref", "page_link", "embed", "tag", "heading", "media");
};
template <>
struct EnumTraits<Provenance> {
  static constexpr auto texts =
      enum_texts<Provenance>("direct_extract", "llm_generated", "user_created");
};
template <>
struct EnumTraits<VerificationStatus> {
  static constexpr auto texts =
      enum_texts<VerificationStatus>("unreviewed", "approved", "rejected", "flagged");
};

}  // namespace wiki
