#include "indexer/index_recovery.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "sqlite/damage_mark.h"
#include "sqlite/file_header.h"
#include "store/log_targets.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/log_targets.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderBytes = 100;
// Reads a salvage of one table may start, so that a file damaged all over
// costs a bounded time.
constexpr int kSalvageTries = 128;

fs::path with_suffix(const fs::path& path, const char* suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

// Anything at `path`, a dangling link included.
bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What the first bytes and the size say of a regular file of `size` bytes;
// none when it may be a database. The size is only held against the header
// when no write-ahead log holds pages the file may not have yet.
std::optional<std::string> header_damage(const fs::path& db_path, uint64_t size) {
  if (size == 0) return std::nullopt;  // a new database
  if (size < kHeaderBytes) return "too short to be a database";
  std::optional<FileHeader> header = read_file_header(db_path);
  if (!header) return std::nullopt;
  std::optional<HeaderFault> fault = header_fault(*header, size);
  if (!fault) return std::nullopt;
  struct stat wal {};
  const fs::path wal_path = with_suffix(db_path, "-wal");
  if (!fault->hard && ::stat(wal_path.c_str(), &wal) == 0 && wal.st_size > 0) return std::nullopt;
  return fault->reason;
}

// SQLite's own reading of the schema: a damaged page there leaves the mark.
bool schema_reads(const fs::path& db_path) {
  auto conn = Connection::open(db_path.string());
  if (!conn.ok()) return true;  // not a sign of damage; the open reports it
  (void)conn->exec("SELECT count(*) FROM sqlite_schema");
  return !present(damage_mark_path(db_path));
}

std::optional<std::string> damage_of(const fs::path& db_path) {
  if (present(damage_mark_path(db_path))) return "a connection found it damaged";
  struct stat st {};
  if (::lstat(db_path.c_str(), &st) != 0) {
    // The database went while its journal files stayed: taken as the
    // journal of a new, empty file they would make a wrong one of it.
    if (errno == ENOENT &&
        (present(with_suffix(db_path, "-wal")) || present(with_suffix(db_path, "-shm")))) {
      return "the database file is gone, its journal files are left";
    }
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return "not a file";
  if (auto why = header_damage(db_path, static_cast<uint64_t>(st.st_size))) return why;
  if (!schema_reads(db_path)) return "its schema does not read";
  return std::nullopt;
}

// "<db>.damaged-<UTC time>", with a count behind it when that is taken.
fs::path kept_name(const fs::path& db_path) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const fs::path base = with_suffix(db_path, (std::string(".damaged-") + stamp).c_str());
  fs::path kept = base;
  for (int n = 2; present(kept) || present(with_suffix(kept, "-wal")); ++n) {
    kept = with_suffix(base, ("-" + std::to_string(n)).c_str());
  }
  return kept;
}

// Writes the row `from` reads (its rowid first, then `columns` values)
// with `insert`; 1 when the index took it.
uint64_t copy_row(Statement& insert, size_t columns, Connection& to, const Row& from) {
  insert.reset();
  for (int i = 0; i < static_cast<int>(columns); ++i) {
    if (!insert.bind_column(i + 1, from, i + 1).ok()) return 0;
  }
  return insert.run().ok() && to.changes() > 0 ? 1 : 0;
}

// One table's readable rows from the damaged database into the index, in
// rowid order; a row the index refuses (its block is gone) is left out.
// Where a row does not read, the reading starts again at the first row
// number past the damage where it can.
uint64_t copy_rows(Connection& from, Connection& to, const char* table, const char* where,
                   const char* insert_verb) {
  std::vector<std::string> columns;
  {
    auto info = to.prepare("SELECT name FROM pragma_table_info(?)");
    if (!info.ok() || !info->bind(1, table).ok()) return 0;
    for (auto more = info->step(); more.ok() && *more; more = info->step()) {
      auto name = info->row().text(0);
      if (name.ok()) columns.push_back(*name);
    }
  }
  if (columns.empty()) return 0;
  std::string list, marks;
  for (const std::string& column : columns) {
    list += (list.empty() ? "\"" : ", \"") + column + "\"";
    marks += marks.empty() ? "?" : ", ?";
  }
  const std::string condition = std::string(*where ? where : "WHERE 1") + " AND rowid >= ?";
  auto select = from.prepare("SELECT rowid, " + list + " FROM " + table + " " + condition +
                             " ORDER BY rowid");
  auto insert = to.prepare(std::string(insert_verb) + " INTO " + table + " (" + list +
                           ") VALUES (" + marks + ")");
  if (!select.ok() || !insert.ok()) return 0;
  uint64_t copied = 0;
  int tries = 0;
  // Whether the rows from `rowid` on begin where they can be read: one try.
  auto reads_from = [&](int64_t rowid) {
    ++tries;
    select->reset();
    return select->bind(1, rowid).ok() && select->step().ok();
  };
  int64_t next = INT64_MIN;  // every row before it is copied or lost
  while (tries < kSalvageTries) {
    ++tries;
    select->reset();
    if (!select->bind(1, next).ok()) break;
    auto more = select->step();
    for (; more.ok() && *more; more = select->step()) {
      auto rowid = select->row().int64(0);
      if (!rowid.ok()) continue;
      copied += copy_row(*insert, columns.size(), to, select->row());
      if (*rowid == INT64_MAX) return copied;
      next = *rowid + 1;
    }
    if (more.ok()) break;  // the end of the table
    // The page of the row from `next` on does not read. Gaps twice as wide each time
    // find a row number past it where reading starts again, then halving
    // the span between finds the first such one, so that the damage costs
    // only the rows of its own pages.
    int64_t lost = next == INT64_MIN ? 0 : next;
    int64_t found = lost;
    for (uint64_t gap = 1; tries < kSalvageTries; gap *= 2) {
      if (static_cast<uint64_t>(INT64_MAX - lost) <= gap) return copied;
      found = lost + static_cast<int64_t>(gap);
      if (reads_from(found)) break;
    }
    while (found - lost > 1 && tries < kSalvageTries) {
      const int64_t middle = lost + (found - lost) / 2;
      (reads_from(middle) ? found : lost) = middle;
    }
    next = found;
  }
  return copied;
}

// A read-only URI for `path`, so that reading the damaged file never
// writes it (nor leaves a mark beside it).
std::string read_only_uri(const fs::path& path) {
  std::string uri = "file:";
  for (char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?mode=ro";
}

// Rows copied back per table.
struct SalvageCounts {
  uint64_t block_meta = 0;
  uint64_t review_history = 0;
  uint64_t review_notes = 0;
  uint64_t raw_imports = 0;
  uint64_t workflow_tasks = 0;
  uint64_t workflow_events = 0;
};

WikiResult<SalvageCounts> salvage(const WikiIndex& index, const fs::path& kept) {
  SalvageCounts counts;
  struct stat st {};
  if (::stat(kept.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return counts;
  auto from = Connection::open(read_only_uri(kept));
  if (!from.ok()) return counts;
  // A cut file's header counts pages it no longer has, and SQLite refuses
  // every read of it; this reads the pages it has, the rest as missing.
  (void)from->exec("PRAGMA writable_schema = ON");
  WIKI_ASSIGN_OR_RETURN(PooledConnection to, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(*to));
  // Parents before the rows that name them.
  counts.block_meta = copy_rows(*from, *to, "block_meta", "", "INSERT OR IGNORE");
  counts.review_history = copy_rows(*from, *to, "review_history", "", "INSERT OR IGNORE");
  // The kept note wins over one the page text carries, as at every re-index.
  counts.review_notes =
      copy_rows(*from, *to, "properties", "WHERE key = 'review_note'", "INSERT OR REPLACE");
  counts.raw_imports = copy_rows(*from, *to, "raw_imports", "", "INSERT OR IGNORE");
  counts.workflow_tasks = copy_rows(*from, *to, "wiki_workflow_tasks", "", "INSERT OR IGNORE");
  counts.workflow_events = copy_rows(*from, *to, "wiki_workflow_events", "", "INSERT OR IGNORE");
  WIKI_TRY(tx.commit());
  return counts;
}

// Moves the database file, its journal files and the mark to `kept`.
void move_aside(const fs::path& db_path, const fs::path& kept) {
  (void)std::rename(db_path.c_str(), kept.c_str());
  for (const char* journal : {"-wal", "-shm"}) {
    (void)std::rename(with_suffix(db_path, journal).c_str(), with_suffix(kept, journal).c_str());
  }
  std::error_code ec;
  fs::remove(damage_mark_path(db_path), ec);
}

// A copy of what `conn` reads, made by SQLite itself; false when it cannot
// read it all.
bool copy_readable_index(Connection& conn, const fs::path& to) {
  auto stmt = conn.prepare("VACUUM INTO ?");
  if (!stmt.ok() || !stmt->bind(1, to.string()).ok() || !stmt->run().ok()) {
    std::error_code ec;
    fs::remove(to, ec);
    return false;
  }
  return true;
}

}  // namespace

DamagedIndex set_aside_replaced_index(const WikiIndex& stale, std::string reason) {
  const fs::path db_path = index_db_path(stale.root());
  const fs::path copy = kept_name(db_path);
  bool copied = false;
  {
    // Once every command still on the old file is done with it, so that
    // nothing it wrote there is left out of the copy.
    WikiResult<PooledConnection> last = stale.retire();
    copied = last.ok() && copy_readable_index(**last, copy);
  }
  // Reading a damaged file may have left the mark; it goes with the file.
  const fs::path moved = kept_name(db_path);
  const bool had_file = present(db_path);
  move_aside(db_path, moved);
  if (copied) return DamagedIndex{std::move(reason), copy};
  if (had_file) return DamagedIndex{std::move(reason), moved};
  return DamagedIndex{std::move(reason), {}};
}

std::optional<DamagedIndex> set_aside_damaged_index(const fs::path& db_path) {
  std::optional<std::string> why = damage_of(db_path);
  if (!why) return std::nullopt;
  DamagedIndex damaged{*why, kept_name(db_path)};
  // Another process may have set it aside a moment earlier; whatever is
  // still here goes.
  move_aside(db_path, damaged.kept);
  return damaged;
}

void recover_index(const WikiIndex& index, const DamagedIndex& damaged) {
  auto log = engine_logger(kIngestLogTarget);
  // The log names only a file that is there to be looked at.
  const std::string kept = !damaged.kept.empty() && present(damaged.kept)
                               ? "kept as " + utf8_lossy(damaged.kept.string())
                               : std::string("nothing was left to keep");
  // A failure here leaves a usable, empty index: the start-up sync fills
  // it, and the damaged file stays where it was put.
  WikiResult<ReindexReport> rebuilt = rebuild_index(index);
  if (!rebuilt.ok()) {
    log->error("wiki index was damaged ({}); {}; the rebuild failed: {}", damaged.reason, kept,
               rebuilt.error().display());
    return;
  }
  WikiResult<SalvageCounts> counts = salvage(index, damaged.kept);
  if (!counts.ok()) {
    log->error(
        "wiki index was damaged ({}); {} and rebuilt from {} page files; nothing "
        "salvaged: {}",
        damaged.reason, kept, rebuilt->scanned, counts.error().display());
    return;
  }
  log->warn(
      "wiki index was damaged ({}); {} and rebuilt from {} page files; salvaged {} "
      "block metadata rows, {} review history rows, {} review notes, {} import records, {} "
      "workflow tasks, {} workflow events",
      damaged.reason, kept, rebuilt->scanned, counts->block_meta, counts->review_history,
      counts->review_notes, counts->raw_imports, counts->workflow_tasks, counts->workflow_events);
}

}  // namespace wiki
