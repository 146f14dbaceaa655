// The texts of JSON reading errors, one place each. Type and value errors
// describe what was found the same way for text and for generic values.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "wiki_engine/json/value.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// Reading succeeds or fails with a message text.
using JsonStatus = Result<void, std::string>;

// What was found: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence" or "map".
std::string describe_json(const JsonValue& found);

std::string invalid_type_error(std::string_view found, std::string_view expected);
std::string invalid_value_error(std::string_view found, std::string_view expected);
std::string invalid_length_error(std::size_t length, std::string_view expected);
std::string missing_field_error(std::string_view field);
std::string duplicate_field_error(std::string_view field);
// "unknown variant `x`, expected one of `a`, `b`", variants in declaration order.
std::string unknown_variant_error(std::string_view text,
                                  std::span<const std::string_view> variants);

}  // namespace wiki
