// The index database schema: four migrations applied in order, the applied
// version kept in meta.schema_version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

inline constexpr int64_t kSchemaVersion = 4;

// Brings the database on `conn` to kSchemaVersion. Each migration and the
// recording of its version form one transaction.
WikiResult<void> run_migrations(Connection& conn);

// A stored version text: an optional "+" or "-", then decimal digits only,
// within signed 64 bits; none otherwise.
std::optional<int64_t> parse_schema_version(std::string_view text);

// The statement SQLite keeps for the table or index (`type`) named `name`;
// none when there is no such object.
WikiResult<std::optional<std::string>> stored_schema_sql(Connection& conn, std::string_view type,
                                                         std::string_view name);

// INSERT OR REPLACE of one meta row.
WikiResult<void> set_meta(Connection& conn, std::string_view key, std::string_view value);

}  // namespace wiki
