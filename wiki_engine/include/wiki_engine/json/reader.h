// TEMPORARY stand-in for the JSON reader, only so this branch links; the
// real reader replaces this header and src/json/reader_tmp.cc at merge.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/json/value.h"
#include "wiki_engine/util/result.h"

namespace wiki {

Result<JsonValue, std::string> parse_json(std::string_view text);

}  // namespace wiki
