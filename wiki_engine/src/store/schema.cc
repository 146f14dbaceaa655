#include "wiki_engine/store/schema.h"

#include <fmt/format.h>

#include <charconv>
#include <string>

#include "store/migrations.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

constexpr char kCreateMeta[] =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// No row, an unreadable value or an unparsable text all count as 0.
int64_t stored_version(Connection& conn) {
  auto stmt = conn.prepare("SELECT value FROM meta WHERE key = 'schema_version'");
  if (!stmt.ok()) return 0;
  auto has_row = stmt->step();
  if (!has_row.ok() || !*has_row) return 0;
  auto text = stmt->row().text(0);
  if (!text.ok()) return 0;
  return parse_schema_version(*text).value_or(0);
}

WikiResult<bool> column_exists(Connection& conn, const char* table, const char* column) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"));
  WIKI_TRY(stmt.bind_all(table, column));
  return stmt.step();
}

WikiResult<bool> table_exists(Connection& conn, const char* table) {
  WIKI_ASSIGN_OR_RETURN(
      Statement stmt,
      conn.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"));
  WIKI_TRY(stmt.bind(1, table));
  return stmt.step();
}

WikiResult<void> apply(Connection& conn, const Migration& migration) {
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  auto migration_error = [&](const WikiError& error) {
    return WikiError::migration(
        fmt::format("migration {} failed: {}", migration.version, error.message));
  };
  // A version that could not be read counts as 0, so every migration runs
  // again. Those written with IF NOT EXISTS are harmless; one that adds a
  // column would fail on the column it already added and leave the wiki
  // unopenable, so its change is recognised and skipped instead.
  bool skip = false;
  if (migration.added_column) {
    auto exists = column_exists(conn, migration.added_to_table, migration.added_column);
    if (!exists.ok()) return failure(migration_error(exists.error()));
    skip = *exists;
  }
  if (migration.rebuilt_table) {
    auto exists = table_exists(conn, migration.rebuilt_table);
    if (!exists.ok()) return failure(migration_error(exists.error()));
    skip = skip || !*exists;
  }
  if (!skip) {
    auto ran = conn.exec(migration.sql);
    if (!ran.ok()) return failure(migration_error(ran.error()));
  }
  WIKI_ASSIGN_OR_RETURN(
      Statement record,
      conn.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('schema_version', ?)"));
  WIKI_TRY(record.bind(1, std::to_string(migration.version)));
  WIKI_TRY(record.run());
  return tx.commit();
}

// Only a database whose migrations stopped short lacks `refs`; it gains
// the index at the open that adds the table.
WikiResult<void> create_refs_fragment_index(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(bool has_refs, column_exists(conn, "refs", "target"));
  if (!has_refs) return {};
  return conn.exec(refs_fragment_index());
}

}  // namespace

std::optional<int64_t> parse_schema_version(std::string_view text) {
  // from_chars takes a "-" but not a "+", and never a sign after a "+".
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

WikiResult<void> run_migrations(Connection& conn) {
  WIKI_TRY(conn.exec(kCreateMeta));
  const int64_t applied = stored_version(conn);
  for (const Migration& migration : kMigrations) {
    if (migration.version <= applied) continue;
    WIKI_TRY(apply(conn, migration));
  }
  return create_refs_fragment_index(conn);
}

WikiResult<std::optional<std::string>> stored_schema_sql(Connection& conn, std::string_view type,
                                                         std::string_view name) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare("SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?"));
  WIKI_TRY(stmt.bind_all(type, name));
  WIKI_ASSIGN_OR_RETURN(bool found, stmt.step());
  if (!found) return std::optional<std::string>();
  WIKI_ASSIGN_OR_RETURN(std::string sql, stmt.row().text(0));
  return std::optional<std::string>(std::move(sql));
}

WikiResult<void> set_meta(Connection& conn, std::string_view key, std::string_view value) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"));
  WIKI_TRY(stmt.bind_all(key, value));
  return stmt.run();
}

}  // namespace wiki
