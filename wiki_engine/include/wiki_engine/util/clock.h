// The engine's clock. Every stored time (created, updated, indexed, reviewed,
// imported, exported) is whole Unix seconds in UTC.
#pragma once

#include <cstdint>

namespace wiki {

// Seconds since 1970-01-01T00:00:00Z, rounded down.
int64_t now_unix_seconds();

}  // namespace wiki
