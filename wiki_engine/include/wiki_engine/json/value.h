// The generic JSON value: nlohmann::json over std::map, so object keys are
// always in byte order. Only the value type is used from nlohmann; reading
// and writing JSON text are this library's own (reader.h, writer.h).
#pragma once

#include <nlohmann/json.hpp>

namespace wiki {

using JsonValue = nlohmann::json;

}  // namespace wiki
