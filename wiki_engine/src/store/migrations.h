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
  // For a migration that rebuilds or alters a table an earlier one made:
  // the table whose absence (a database whose earlier migrations never ran)
  // leaves it nothing to do.
  const char* rebuilt_table = nullptr;
};

extern const Migration kMigrations[15];

// The index that finds block references by their fragment (the text after
// the first "#") when a block id comes or goes. Only the two kinds a block
// id can resolve are in it; a query must write the same expression and the
// same kind test to use it. Created IF NOT EXISTS at every open, so an
// index of any earlier version gains it without a new schema version.
std::string_view refs_fragment_index();

// The triggers that keep `fts` in line with `blocks` and `fts_labels`
// (the end of migration 5), for code that drops and recreates them.
std::string_view fts_triggers();

// The statement that creates `fts` (migration 5), as the schema holds it.
std::string_view full_text_table();

// The triggers that keep `fts_cjk` in line with `blocks` (migrations 12
// and 14), and the statement that fills the empty index from `blocks`.
std::string_view cjk_triggers();
std::string_view fill_cjk();

}  // namespace wiki
