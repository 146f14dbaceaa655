/*
 * Drives the schema migrations of the index against a real SQLite file and reads the outcome back
 * from `sqlite_master`, `meta` and the rows. To stand in for an older index, a test usually
 * migrates to the current version, undoes by hand what a later step added, writes the old number
 * into `meta` and migrates again. The base fixture hands over an unmigrated database, so a test
 * must call `run_migrations` before it touches a table other than `meta`. The derived fixture
 * migrates first and adds linked rows, through which the cascades, the triggers and the full-text
 * tables are observed.
 */
#include "wiki_engine/store/schema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/scratch_dir.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

using wiki::testing::ScratchDir;

class Schema : public ::testing::Test {
 protected:
  // Opens the database but runs no migration, so each test picks its own starting state. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    auto conn = open_index_connection(dir_.path() / "wiki.db");
    ASSERT_TRUE(conn.ok()) << conn.error().display();
    db_ = std::move(conn).value();
  }

  // Lists the names of one object type. In LIKE the underscore stands for one arbitrary character,
  // so 'fts_%' hides `fts_pages`, `fts_cjk` and the shadow tables of FTS5 but keeps the plain
  // `fts`. The 'sqlite_%' filter drops the automatic indexes behind primary keys.
  std::set<std::string> objects(const char* type) {
    std::set<std::string> names;
    auto stmt = db_.prepare(
        "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
        "AND name NOT LIKE 'fts_%'");
    EXPECT_TRUE(stmt.ok());
    EXPECT_TRUE(stmt->bind(1, type).ok());
    while (*stmt->step()) names.insert(*stmt->row().text(0));
    return names;
  }

  // Sees tables only: a view of the same name does not count, and a name beginning with `fts_`
  // gives false even if the table exists.
  bool has_table(const std::string& name) { return objects("table").count(name) > 0; }

  // Gives nullopt both when `meta` does not exist, because the prepare then fails, and when it has
  // no version row.
  std::optional<std::string> stored_version() {
    auto stmt = db_.prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    if (!stmt.ok() || !*stmt->step()) return std::nullopt;
    return *stmt->row().text(0);
  }

  // Creates `meta` when needed, so it works on an empty database as well as on a migrated one. The
  // text is stored as given, which lets tests plant versions that cannot be parsed.
  void store_version(const std::string& text) {
    ASSERT_TRUE(db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT "
                         "NOT NULL);")
                    .ok());
    ASSERT_TRUE(set_meta(db_, "schema_version", text).ok());
  }

  bool has_media_path() {
    auto stmt = db_.prepare("SELECT 1 FROM pragma_table_info('blocks') WHERE name = 'media_path'");
    return stmt.ok() && *stmt->step();
  }

  // A failed ASSERT leaves only this helper, not the test that called it; the statements after the
  // call still run.
  void exec(const char* sql) {
    auto ran = db_.exec(sql);
    ASSERT_TRUE(ran.ok()) << sql << ": " << ran.error().display();
  }

  // Members are destroyed in reverse order, so declaring the directory before the connection lets
  // the connection go first.
  ScratchDir dir_;
  Connection db_;
};

TEST_F(Schema, FreshDatabaseReachesTheCurrentVersion) {
  ASSERT_TRUE(run_migrations(db_).ok());
  EXPECT_EQ(stored_version(), "15");
  EXPECT_EQ(objects("table"),
            (std::set<std::string>{"meta", "pages", "blocks", "refs", "properties", "block_meta",
                                   "raw_imports", "fts", "review_history", "wiki_workflow_tasks",
                                   "wiki_workflow_events", "pending_moves"}));
  EXPECT_EQ(objects("index"), (std::set<std::string>{"idx_pages_kind",
                                                     "idx_pages_title",
                                                     "idx_blocks_page",
                                                     "idx_blocks_parent",
                                                     "idx_blocks_kind",
                                                     "idx_refs_src",
                                                     "idx_refs_target",
                                                     "idx_refs_kind",
                                                     "idx_refs_unresolved",
                                                     "idx_refs_block_fragment",
                                                     "idx_props_key",
                                                     "idx_props_key_value",
                                                     "idx_meta_source",
                                                     "idx_meta_verification",
                                                     "idx_meta_confidence",
                                                     "idx_raw_imports_hash",
                                                     "idx_review_history_block",
                                                     "idx_review_history_status",
                                                     "idx_wiki_workflow_tasks_kind",
                                                     "idx_wiki_workflow_tasks_status",
                                                     "idx_wiki_workflow_events_task"}));
  // The tables `fts_pages` and `fts_cjk` are hidden by the name filter above, but their triggers
  // are not; this list is where they show up.
  EXPECT_EQ(objects("trigger"),
            (std::set<std::string>{"blocks_ai", "blocks_ad", "blocks_au", "blocks_cjk_ai",
                                   "blocks_cjk_ad", "blocks_cjk_au", "pages_text_ai",
                                   "pages_text_ad", "pages_text_au"}));
  EXPECT_TRUE(has_media_path());

  // `sqlite_master` keeps the statement as it was written, so the search below depends on the
  // exact spacing of the tokenizer option.
  auto fts = db_.prepare("SELECT sql FROM sqlite_master WHERE name = 'fts'");
  ASSERT_TRUE(fts.ok() && *fts->step());
  EXPECT_NE(fts->row().text(0)->find("tokenize = 'porter unicode61'"), std::string::npos);
}

TEST_F(Schema, StoredVersionDecidesWhichMigrationsRun) {
  // Starting from a database holding only `meta`, the migrations that ran
  // show in the tables present afterwards.
  struct Case {
    // Written to `meta` unparsed, signs and blanks included.
    const char* stored;
    bool initial;   // migration 1 (pages) and 2 (media_path)
    bool review;    // migration 3
    bool workflow;  // migration 4
    // The version expected afterwards; one above the current version must stay as it is.
    const char* after;
  };
  // "2" starts at migration 3, and "+3" reads as 3 and starts at 4. "-1" is a valid number below
  // every migration, while " 3", "three" and the overflowing one cannot be read; all of these run
  // everything. "16" is newer than the last migration, so nothing runs and the number is not
  // lowered. "4" reaches 15 without a `pages` table, so the later migrations must tolerate missing
  // tables.
  const Case cases[] = {
      {"2", false, true, true, "15"},   {"+3", false, false, true, "15"},
      {"-1", true, true, true, "15"},   {" 3", true, true, true, "15"},
      {"3 ", true, true, true, "15"},   {"three", true, true, true, "15"},
      {"4", false, false, false, "15"}, {"16", false, false, false, "16"},
      {"+", true, true, true, "15"},    {"99999999999999999999", true, true, true, "15"},
  };
  // Each case needs a database of its own, as tables made by one case would be taken for the work
  // of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ScratchDir dir;
    auto conn = open_index_connection(dir.path() / "wiki.db");
    ASSERT_TRUE(conn.ok());
    // After the swap `conn` holds the connection of the previous case and closes it at the end of
    // this iteration.
    std::swap(db_, *conn);
    store_version(c.stored);
    ASSERT_TRUE(run_migrations(db_).ok());
    EXPECT_EQ(has_table("pages"), c.initial);
    EXPECT_EQ(has_table("review_history"), c.review);
    EXPECT_EQ(has_table("wiki_workflow_tasks"), c.workflow);
    EXPECT_EQ(stored_version(), c.after);
  }
}

TEST(SchemaVersion, ParsesOptionalSignThenDigits) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // The whole text must match, so a blank, a newline or a lone sign gives nullopt. One past
  // INT64_MAX is refused instead of wrapping. INT64_MIN has a magnitude one larger than INT64_MAX,
  // so a parser that builds the positive number first and then negates it would fail here.
  const Case cases[] = {
      {"4", 4},
      {"+3", 3},
      {"-2", -2},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 3", std::nullopt},
      {"3\n", std::nullopt},
      {"0x4", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const Case& c : cases) EXPECT_EQ(parse_schema_version(c.text), c.value) << c.text;
}

// An index written before the fragment index existed is at the current
// version already; it gains the index when it is opened.
TEST_F(Schema, CurrentVersionWithoutFragmentIndexGainsIt) {
  ASSERT_TRUE(run_migrations(db_).ok());
  exec("DROP INDEX idx_refs_block_fragment");
  // The stored version is already 15 and no numbered migration is due, so the index has to be
  // restored by a step that does not depend on the version.
  ASSERT_TRUE(run_migrations(db_).ok());
  EXPECT_EQ(objects("index").count("idx_refs_block_fragment"), 1u);
  EXPECT_EQ(stored_version(), "15");
}

// An index file of version 5 gains the file stamps (empty for the pages it
// holds, so those files are read once more) and the list of pending moves.
TEST_F(Schema, VersionFiveIndexGainsFileStampsAndPendingMoves) {
  ASSERT_TRUE(run_migrations(db_).ok());
  // Only the objects checked below are removed. Others that came after version 5, such as
  // `stat_ctime_ns`, stay, so the migrations also run over a schema that already has part of their
  // work.
  exec(
      "DROP TABLE pending_moves;"
      "ALTER TABLE pages DROP COLUMN stat_size; ALTER TABLE pages DROP COLUMN stat_mtime_ns;"
      "ALTER TABLE pages DROP COLUMN stat_inode; ALTER TABLE pages DROP COLUMN stat_checked_ns;"
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at)"
      " VALUES ('p.md', 'P', 5, 7, 'h', 0)");
  store_version("5");
  auto migrated = run_migrations(db_);
  ASSERT_TRUE(migrated.ok()) << migrated.error().display();
  EXPECT_EQ(stored_version(), "15");
  EXPECT_TRUE(has_table("pending_moves"));
  // The third column is 1 only if all four stamps are NULL. The old values 5 and 7 must survive in
  // their own columns and must not be copied into the stamps.
  auto row = db_.prepare(
      "SELECT mtime_ns, size_bytes, stat_size IS NULL AND stat_mtime_ns IS NULL AND "
      "stat_inode IS NULL AND stat_checked_ns IS NULL FROM pages WHERE id = 'p.md'");
  ASSERT_TRUE(row.ok() && *row->step());
  EXPECT_EQ(*row->row().int64(0), 5);
  EXPECT_EQ(*row->row().int64(1), 7);
  EXPECT_EQ(*row->row().int64(2), 1);
}

// An index file of version 10 gains the change time of each file's stamp,
// empty for the pages it holds, so those files are read once more.
TEST_F(Schema, VersionTenIndexGainsChangeTimes) {
  ASSERT_TRUE(run_migrations(db_).ok());
  // The row carries a complete older stamp, so the test can tell adding an empty column from
  // resetting the stamp: `stat_size` must still be 7 afterwards.
  exec(
      "ALTER TABLE pages DROP COLUMN stat_ctime_ns;"
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at, stat_size,"
      " stat_mtime_ns, stat_inode, stat_checked_ns) VALUES ('p.md', 'P', 5, 7, 'h', 0, 7, 5, 9, "
      "6)");
  store_version("10");
  auto migrated = run_migrations(db_);
  ASSERT_TRUE(migrated.ok()) << migrated.error().display();
  EXPECT_EQ(stored_version(), "15");
  auto row = db_.prepare("SELECT stat_size, stat_ctime_ns IS NULL FROM pages WHERE id = 'p.md'");
  ASSERT_TRUE(row.ok() && *row->step());
  EXPECT_EQ(*row->row().int64(0), 7);
  EXPECT_EQ(*row->row().int64(1), 1);
}

// An index file of version 14 learns which block ids came from anchors:
// every id outside the drawn range did; a drawn-looking one counts as drawn
// until its page is parsed again.
TEST_F(Schema, VersionFourteenIndexFlagsTheIdsAnchorsGave) {
  ASSERT_TRUE(run_migrations(db_).ok());
  exec(
      "ALTER TABLE blocks DROP COLUMN anchored;"
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at)"
      " VALUES ('p.md', 'P', 0, 0, '', 0);"
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at,"
      " updated_at) VALUES ('b-HAND0001', 'p.md', 0, 0, 'paragraph', 'a', 1, 0, 0),"
      " ('b-0abcdef', 'p.md', 1, 0, 'paragraph', 'b', 3, 0, 0),"
      " ('b-1abcdef', 'p.md', 2, 0, 'paragraph', 'c', 5, 0, 0),"
      " ('B-1ABCDEF', 'p.md', 3, 0, 'paragraph', 'd', 7, 0, 0)");
  store_version("14");
  auto migrated = run_migrations(db_);
  ASSERT_TRUE(migrated.ok()) << migrated.error().display();
  EXPECT_EQ(stored_version(), "15");
  // The inner ORDER BY fixes the sequence of the joined text, so that one string comparison covers
  // all four blocks.
  auto rows = db_.prepare(
      "SELECT group_concat(id || '=' || anchored, ' ') FROM "
      "(SELECT id, anchored FROM blocks ORDER BY position)");
  ASSERT_TRUE(rows.ok() && *rows->step());
  // Only `b-1abcdef` counts as drawn. `b-0abcdef` differs from it in the first digit alone and
  // `B-1ABCDEF` in letter case alone, so both the lower bound and the case of the range matter.
  EXPECT_EQ(*rows->row().text(0), "b-HAND0001=1 b-0abcdef=1 b-1abcdef=0 B-1ABCDEF=1");
}

// A version that cannot be read makes every migration run again; the one
// that adds a column must recognise that its column exists instead of
// leaving the wiki unopenable.
TEST_F(Schema, RerunOverExistingSchemaSucceeds) {
  // "1" starts at migration 2, which adds `media_path`; the other three start at migration 1. All
  // of them meet tables and columns that exist already.
  for (const char* stored : {"garbled", "-1", "1", "0"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(run_migrations(db_).ok());
    // The database is shared by all rounds, so from the second one on the row is already there and
    // the insert must be ignored.
    exec(
        "INSERT OR IGNORE INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at)"
        " VALUES ('p.md', 'P', 0, 0, '', 0)");
    store_version(stored);
    auto rerun = run_migrations(db_);
    ASSERT_TRUE(rerun.ok()) << rerun.error().display();
    EXPECT_EQ(stored_version(), "15");
    EXPECT_TRUE(has_media_path());
    // Exactly one row shows that the rerun did not drop and recreate `pages`.
    auto pages = db_.prepare("SELECT COUNT(*) FROM pages");
    ASSERT_TRUE(pages.ok() && *pages->step());
    EXPECT_EQ(*pages->row().int64(0), 1);
  }
}

TEST_F(Schema, FailedMigrationKeepsEarlierOnesAndIsReportedWithItsVersion) {
  ASSERT_TRUE(run_migrations(db_).ok());
  // The view takes the name that migration 3 needs for its table, which makes that migration fail.
  // The workflow tables are removed so that a run of migration 4 would be visible.
  exec(
      "DROP TABLE review_history; DROP TABLE wiki_workflow_events; DROP TABLE "
      "wiki_workflow_tasks; CREATE VIEW review_history AS SELECT 1 AS block_id;");
  store_version("2");
  auto failed = run_migrations(db_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, WikiErrorKind::Migration);
  // `rfind` with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(failed.error().display().rfind("schema migration failed: migration 3 failed: ", 0), 0u)
      << failed.error().display();
  // The failed step is not recorded, the run stops before migration 4, and no transaction stays
  // open on the connection.
  EXPECT_EQ(stored_version(), "2");
  EXPECT_FALSE(has_table("wiki_workflow_tasks"));
  EXPECT_FALSE(db_.in_transaction());
}

class SchemaRows : public Schema {
 protected:
  // The base SetUp must come first, because it opens the connection used here.
  void SetUp() override {
    Schema::SetUp();
    ASSERT_TRUE(run_migrations(db_).ok());
    // Pages come before blocks and blocks before the rows that refer to them, as foreign keys are
    // enforced. Everything that hangs on a block belongs to `a.md`; the single block of `b.md` is
    // the control that must survive a deletion of `a.md`.
    exec(
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) VALUES"
        " ('a.md', 'Alpha', 0, 0, '', 0), ('b.md', 'Beta', 0, 0, '', 0);"
        "INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, content, src_line,"
        " created_at, updated_at) VALUES"
        " ('b-parent01', 'a.md', NULL, 0, 0, 'paragraph', 'apples', 1, 0, 0),"
        " ('b-child001', 'a.md', 'b-parent01', 0, 1, 'list_item', 'pears', 2, 0, 0),"
        " ('b-other001', 'b.md', NULL, 0, 0, 'paragraph', 'plums', 1, 0, 0);"
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset) VALUES"
        " ('b-child001', 'b.md', 'page_link', '[[b]]', 0);"
        "INSERT INTO properties VALUES ('b-child001', 'status', 'done');"
        "INSERT INTO block_meta (block_id, source, created_at) VALUES ('b-parent01', "
        "'user_created', 0);"
        "INSERT INTO review_history (block_id, to_verification, reviewed_at, created_at) VALUES"
        " ('b-parent01', 'approved', 0, 0);");
  }

  // Returns the first column of the first row. The query must yield a row: an empty result fails
  // the expectation instead of counting as 0.
  int64_t count(const char* sql) {
    auto stmt = db_.prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    EXPECT_TRUE(*stmt->step());
    return *stmt->row().int64(0);
  }
};

TEST_F(SchemaRows, DeletingAPageCascadesToEverythingOfItsBlocks) {
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE page_id = 'a.md'"), 2);
  // Only the page is deleted by name. Foreign keys carry the deletion to the blocks and on to
  // their rows; `fts` is a virtual table and cannot have foreign keys, so its rows depend on the
  // delete trigger of `blocks`.
  exec("DELETE FROM pages WHERE id = 'a.md'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM blocks WHERE page_id = 'a.md'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM refs"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM properties"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM block_meta"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM review_history"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE page_id = 'a.md'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE page_id = 'b.md'"), 1);

  // SQLite switches foreign keys on per connection. This insert shows that they are enforced on
  // this one, which the cascades above rely on.
  auto orphan = db_.exec(
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at,"
      " updated_at) VALUES ('b-orphan01', 'gone.md', 0, 0, 'paragraph', '', 1, 0, 0)");
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().message, "FOREIGN KEY constraint failed");
}

TEST_F(SchemaRows, DeletingAParentBlockDetachesItsChildren) {
  // The link to a parent is cleared rather than cascaded, so the child survives with a NULL
  // `parent_id`.
  exec("DELETE FROM blocks WHERE id = 'b-parent01'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM blocks WHERE id = 'b-child001' AND parent_id IS NULL"), 1);
}

TEST_F(SchemaRows, FullTextRowFollowsBlockUpdatesOnly) {
  // A new title alone does not reach `fts`, which keeps 'Alpha' until the block itself is updated.
  // Code that changes only titles or tags has to update the blocks too if search is to see it.
  exec("UPDATE pages SET title = 'Renamed' WHERE id = 'a.md'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE block_id = 'b-child001' AND page_title = "
                  "'Alpha'"),
            1);
  exec(
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset) VALUES"
      " ('b-child001', 'fruit', 'tag', '#fruit', 0), ('b-child001', 'food', 'tag', '#food', 7)");
  // The block update rebuilds the whole full-text row, so it picks up the earlier title change and
  // both tags along with the new content. The `page_link` reference of the same block stays out of
  // `tags`.
  exec("UPDATE blocks SET content = 'ripe pears' WHERE id = 'b-child001'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE block_id = 'b-child001' AND page_title ="
                  " 'Renamed' AND content = 'ripe pears' AND tags = 'fruit food'"),
            1);
  // Porter stemming: "pear" finds "pears".
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts WHERE fts MATCH 'pear'"), 1);
}

// The index of CJK runs holds exactly the blocks with such text, through
// every change of their text, their deletion and the cascade from a page.
TEST_F(SchemaRows, CjkRowsFollowTheTextOfTheirBlocks) {
  // The expression is pasted between single quotes, so it must not contain one; phrases use double
  // quotes.
  auto matches = [&](const std::string& expression) {
    return count(("SELECT COUNT(*) FROM fts_cjk WHERE fts_cjk MATCH '" + expression + "'").c_str());
  };
  // FTS5 keeps one row per indexed document in its docsize table, so this counts the indexed
  // blocks without a MATCH. The three ASCII blocks must leave it empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts_cjk_docsize"), 0);
  exec("UPDATE blocks SET content = '成熟的梨' WHERE id = 'b-child001'");
  exec("UPDATE blocks SET content = '苹果 apples' WHERE id = 'b-parent01'");
  // Each character begins a token: one inside a run is found as a prefix.
  EXPECT_EQ(matches("熟"), 0);
  EXPECT_EQ(matches("熟*"), 1);
  // This character ends its run, so the token starting here is the character alone and matches
  // without a prefix star.
  EXPECT_EQ(matches("梨"), 1);
  EXPECT_EQ(matches("\"的梨\""), 1);
  EXPECT_EQ(matches("\"苹果\""), 1);
  exec("UPDATE blocks SET content = '苹果树' WHERE id = 'b-parent01'");
  // The longer run must still be found by its beginning, and by the full phrase as well.
  EXPECT_EQ(matches("\"苹果\""), 1);
  EXPECT_EQ(matches("\"苹果树\""), 1);
  // Losing its last CJK character must remove the block from the index altogether, which leaves
  // one document, that of `b-parent01`.
  exec("UPDATE blocks SET content = 'ripe pears' WHERE id = 'b-child001'");
  EXPECT_EQ(matches("\"的梨\""), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts_cjk_docsize"), 1);
  exec("DELETE FROM pages WHERE id = 'a.md'");
  EXPECT_EQ(matches("\"苹果\""), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM fts_cjk_docsize"), 0);
}

// An index of version 10 gains the CJK index of the blocks it holds.
TEST_F(SchemaRows, VersionTenIndexGainsTheCjkIndexOfItsBlocks) {
  // The triggers must be gone before the UPDATE, or it would fire one that writes to the dropped
  // table. The new text thus goes unindexed, and only the migration can add it.
  exec(
      "DROP TABLE fts_cjk; DROP TRIGGER blocks_cjk_ai; DROP TRIGGER blocks_cjk_ad;"
      "DROP TRIGGER blocks_cjk_au;"
      "UPDATE blocks SET content = '东京的天气' WHERE id = 'b-other001'");
  store_version("10");
  auto migrated = run_migrations(db_);
  ASSERT_TRUE(migrated.ok()) << migrated.error().display();
  EXPECT_EQ(stored_version(), "15");
  // Gives 1 only if the phrase is found and the entry has the rowid of its block, which is what
  // ties the two tables together.
  EXPECT_EQ(count("SELECT rowid = (SELECT rowid FROM blocks WHERE id = 'b-other001') FROM "
                  "fts_cjk WHERE fts_cjk MATCH '\"天气\"'"),
            1);
}

TEST_F(Schema, SetMetaReplacesTheRow) {
  ASSERT_TRUE(run_migrations(db_).ok());
  ASSERT_TRUE(set_meta(db_, "wiki_root", "/a").ok());
  // The quote and the SQL after it must come back as plain text, which holds only if the value is
  // bound and not pasted into the statement.
  ASSERT_TRUE(set_meta(db_, "wiki_root", "/b'; DROP TABLE meta; --").ok());
  auto stmt = db_.prepare("SELECT value FROM meta WHERE key = 'wiki_root'");
  ASSERT_TRUE(stmt.ok() && *stmt->step());
  EXPECT_EQ(*stmt->row().text(0), "/b'; DROP TABLE meta; --");
  // A second row would mean that the value was added beside the old one instead of replacing it.
  EXPECT_FALSE(*stmt->step());
}

}  // namespace
}  // namespace wiki
