#include "indexer/fts_build.h"

#include <algorithm>
#include <iterator>

#include "store/migrations.h"
#include "store/multi_row_insert.h"
#include "wiki_engine/store/schema.h"

namespace wiki {
namespace {

// The columns, options and tokenizer of the wiki's `fts` (migrations.cc),
// over a content table of the build's own. Only the text columns are read;
// the unindexed ones stay NULL.
constexpr char kBuildSchema[] = R"sql(
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -32768;
CREATE TABLE src (block_id, page_id, content, page_title, tags);
BEGIN;
)sql";
constexpr char kBuildIndex[] = R"sql(
CREATE VIRTUAL TABLE fts USING fts5(
    block_id UNINDEXED,
    page_id UNINDEXED,
    content,
    page_title,
    tags,
    content = 'src',
    tokenize = 'porter unicode61'
);
INSERT INTO fts (fts) VALUES ('rebuild');
INSERT INTO fts (fts) VALUES ('optimize');
COMMIT;
)sql";
constexpr char kTextsHead[] = "INSERT INTO src (rowid, content, page_title, tags) VALUES ";
constexpr char kTextsValues[] = "(?, ?, ?, ?)";

// Blocks handed to the thread at once: few enough to keep it busy while
// the writer goes on, enough to make locking rare.
constexpr size_t kHandOver = 512;

// The shadow tables of an fts5 index with an external content table.
constexpr char kDataHead[] = "INSERT INTO fts_data (id, block) VALUES ";
constexpr char kIdxHead[] = "INSERT INTO fts_idx (segid, term, pgno) VALUES ";
constexpr char kDocsizeHead[] = "INSERT INTO fts_docsize (id, sz) VALUES ";
constexpr char kConfigHead[] = "INSERT INTO fts_config (k, v) VALUES ";
constexpr char kTwo[] = "(?, ?)";
constexpr char kThree[] = "(?, ?, ?)";

WikiResult<int64_t> count_rows(Connection& conn, const char* table) {
  WIKI_ASSIGN_OR_RETURN(Statement count,
                        conn.prepare(std::string("SELECT COUNT(*) FROM ") + table));
  WIKI_ASSIGN_OR_RETURN(bool row, count.step());
  if (!row) return failure(WikiError::sql(std::string("no count of ") + table));
  return count.row().int64(0);
}

// Copies every row of `table` from `from` to `to`, values as they are,
// many rows per statement.
template <const char* Head, const char* Values>
WikiResult<void> copy_table(Connection& from, StatementCache& to, const char* table, int columns) {
  WIKI_ASSIGN_OR_RETURN(int64_t left, count_rows(from, table));
  WIKI_ASSIGN_OR_RETURN(Statement read, from.prepare(std::string("SELECT * FROM ") + table));
  while (left > 0) {
    const size_t rows = std::min<int64_t>(kRowsPerInsert, left);
    WIKI_ASSIGN_OR_RETURN(Statement * insert, to.get(multi_row_sql<Head, Values>(rows)));
    int index = 0;
    for (size_t i = 0; i < rows; ++i) {
      WIKI_ASSIGN_OR_RETURN(bool row, read.step());
      if (!row) return failure(WikiError::sql(std::string("rows of ") + table + " went away"));
      for (int c = 0; c < columns; ++c) WIKI_TRY(insert->bind_column(++index, read.row(), c));
    }
    WIKI_TRY(insert->run());
    left -= static_cast<int64_t>(rows);
  }
  return {};
}

}  // namespace

std::unique_ptr<FtsBuild> FtsBuild::start(Connection& conn) {
  auto sql = stored_schema_sql(conn, "table", "fts");
  if (!sql.ok() || *sql != full_text_table()) return nullptr;
  // A private database on a temporary file: the texts and the index go to
  // disk past a bounded cache instead of staying in memory until the end.
  auto db = Connection::open("");
  if (!db.ok() || !db->exec(kBuildSchema).ok()) return nullptr;
  std::unique_ptr<FtsBuild> build(new FtsBuild(std::move(db).value()));
  build->thread_ = std::thread([raw = build.get()] { raw->run(); });
  return build;
}

FtsBuild::FtsBuild(Connection db) : db_(std::move(db)) {}

FtsBuild::~FtsBuild() {
  {
    std::lock_guard lock(mu_);
    last_ = true;
    cancelled_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void FtsBuild::add_page(int64_t first_rowid, std::string page_title,
                        std::vector<std::string> contents, std::vector<std::string> tags) {
  outgoing_blocks_ += contents.size();
  outgoing_.push_back({first_rowid, std::move(page_title), std::move(contents), std::move(tags)});
  if (outgoing_blocks_ >= kHandOver) hand_over();
}

void FtsBuild::hand_over() {
  {
    std::lock_guard lock(mu_);
    if (handed_.empty()) {
      handed_.swap(outgoing_);
    } else {
      std::move(outgoing_.begin(), outgoing_.end(), std::back_inserter(handed_));
    }
  }
  outgoing_.clear();
  outgoing_blocks_ = 0;
  wake_.notify_one();
}

void FtsBuild::run() { result_ = build(); }

// On the thread: stores the texts as they come, then builds the index once
// the last were handed over. After a failure it stops storing; the writer
// learns of it at the end. A build whose load went away stops unbuilt.
WikiResult<void> FtsBuild::build() {
  std::vector<Text> texts;
  for (;;) {
    bool last = false;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [&] { return last_ || !handed_.empty(); });
      if (cancelled_) return failure(WikiError::other("full-text build cancelled"));
      texts.swap(handed_);
      last = last_;
    }
    WIKI_TRY(store(texts));
    texts.clear();
    if (last) break;
  }
  return db_.exec(kBuildIndex);
}

WikiResult<void> FtsBuild::store(const std::vector<Text>& texts) {
  struct Row {
    int64_t rowid;
    const std::string* content;
    const std::string* page_title;
    const std::string* tags;
  };
  std::vector<Row> rows;
  for (const Text& text : texts) {
    for (size_t i = 0; i < text.contents.size(); ++i) {
      rows.push_back({text.first_rowid + static_cast<int64_t>(i), &text.contents[i],
                      &text.page_title, &text.tags[i]});
    }
  }
  StatementCache cache(db_);
  return insert_rows<kTextsHead, kTextsValues>(
      cache, std::span<const Row>(rows),
      [](Statement& stmt, int& index, const Row& row) -> WikiResult<void> {
        WIKI_TRY(stmt.bind(++index, row.rowid));
        WIKI_TRY(stmt.bind_unowned(++index, *row.content));
        WIKI_TRY(stmt.bind_unowned(++index, *row.page_title));
        return stmt.bind_unowned(++index, *row.tags);
      });
}

void FtsBuild::close() {
  hand_over();
  {
    std::lock_guard lock(mu_);
    last_ = true;
  }
  wake_.notify_one();
}

WikiResult<bool> FtsBuild::finish_into(Connection& conn) {
  close();
  if (!thread_.joinable()) return false;  // finished once already
  thread_.join();
  if (!result_.ok()) return false;

  // The emptied index's own rows (its empty structure, its version) give
  // way to the built ones.
  for (const char* table : {"fts_data", "fts_idx", "fts_docsize", "fts_config"}) {
    WIKI_TRY(conn.exec(std::string("DELETE FROM ") + table));
  }
  StatementCache to(conn);
  WIKI_TRY((copy_table<kDataHead, kTwo>(db_, to, "fts_data", 2)));
  WIKI_TRY((copy_table<kIdxHead, kThree>(db_, to, "fts_idx", 3)));
  WIKI_TRY((copy_table<kDocsizeHead, kTwo>(db_, to, "fts_docsize", 2)));
  WIKI_TRY((copy_table<kConfigHead, kTwo>(db_, to, "fts_config", 2)));
  return true;
}

}  // namespace wiki
