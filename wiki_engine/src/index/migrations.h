// The migration texts, in the order they are applied.
#pragma once

#include <cstdint>
#include <string_view>

namespace wiki {

struct Migration {
  int64_t version;
  const char* sql;
  // For a migration that adds a column (ALTER TABLE has no IF NOT EXISTS):
  // the table and column whose presence means the change is already made.
  const char* added_to_table = nullptr;
  const char* added_column = nullptr;
};

extern const Migration kMigrations[5];

// The three triggers that keep `fts` in line with `blocks` (the end of
// migration 1), for code that drops and recreates them.
std::string_view fts_triggers();

}  // namespace wiki
