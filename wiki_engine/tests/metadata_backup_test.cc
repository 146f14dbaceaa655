// Metadata export and import on real indexes: a replacing import of an
// export into a fresh wiki gives the same rows, dry runs change nothing,
// merges keep or add rows without losing any, and unsafe import records
// refuse the whole import.
#include "wiki_engine/store/metadata_backup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/index_fixture.h"

namespace wiki {
namespace {

using Rows = std::vector<std::string>;

// The three queries take every column, so a comparison covers whole rows, and they sort by key
// because SQL promises no row order without ORDER BY.
constexpr char kAllMeta[] = "SELECT * FROM block_meta ORDER BY block_id";
constexpr char kAllHistory[] = "SELECT * FROM review_history ORDER BY id";
constexpr char kAllImports[] = "SELECT * FROM raw_imports ORDER BY raw_path";

// Tests fill wiki_ through seed(), export it to a WikiMetadataBackup, often alter that value, and
// import it into the same wiki or a fresh one. Snapshots of the three metadata tables, taken
// before and after, show what the import really changed, independently of the counts in its
// report.
class MetadataBackup : public ::testing::Test {
 protected:
  // Imports write through this const reference as well, so its constness does not mean that the
  // rows stay the same.
  const WikiIndex& index() const { return wiki_.index(); }
  void exec(const std::string& sql) { wiki_.exec(sql); }
  Rows rows(const std::string& sql) { return wiki_.rows(sql); }
  void add_page(const std::string& id, const Rows& blocks) { wiki_.add_page(id, blocks); }

  testing::TestWiki wiki_;

  // Two pages, block metadata with and without optional values (the
  // confidence a 32-bit 0.85 widened, as the engine stores it), a history
  // with gaps in its ids and NULLs, and two import records.
  void seed() {
    // The pages come first because metadata belongs to blocks, and an import skips rows whose
    // block the wiki lacks. Block b-a2 is left without metadata so that tests can attach rows of
    // their own to it.
    add_page("pages/a.md", {"b-a1", "b-a2"});
    add_page("concepts/c.md", {"b-c1"});
    // The values are given by position without column names, so a change to the columns of these
    // tables has to be matched here.
    exec(R"sql(
      INSERT INTO block_meta VALUES
        ('b-a1', 'llm_generated', 'doc.pdf', 'p. 2', 'm-1', 0.8500000238418579, 'flagged', 's-1',
         'ann', 40, 30),
        ('b-c1', 'user_created', NULL, NULL, NULL, NULL, 'unreviewed', NULL, NULL, NULL, 31);
      INSERT INTO review_history VALUES
        (3, 'b-a1', NULL, 'approved', 'ann', 41, 'looks right', 42),
        (7, 'b-a1', 'approved', 'flagged', NULL, 43, NULL, 44),
        (9, 'b-c1', NULL, 'unreviewed', NULL, 45, NULL, 46);
      INSERT INTO raw_imports VALUES
        ('raw/20240101_000000_a.pdf', '/home/u/a.pdf', 'aa', 50),
        ('raw/20240102_000000_b.docx', '/home/u/b.docx', 'bb', 51);
    )sql");
  }

  struct Snapshot {
    Rows meta, history, imports;
    // Compares the three row lists in turn; as the queries are sorted, equal tables give equal
    // snapshots.
    bool operator==(const Snapshot&) const = default;
    // GoogleTest finds this function by argument lookup and uses it in failure messages, printing
    // one row per line instead of raw bytes.
    friend void PrintTo(const Snapshot& s, std::ostream* os) {
      for (const Rows* table : {&s.meta, &s.history, &s.imports}) {
        *os << "\n";
        for (const std::string& row : *table) *os << "  " << row << "\n";
      }
    }
  };
  // Takes the wiki as a parameter so that a second one, such as the fresh wiki of the round trip,
  // can be compared with the fixture's own.
  static Snapshot snapshot(testing::TestWiki& w) {
    return {w.rows(kAllMeta), w.rows(kAllHistory), w.rows(kAllImports)};
  }
  Snapshot snapshot() { return snapshot(wiki_); }

  // Returns an empty backup after a recorded failure, because ASSERT cannot be used in a function
  // that returns a value.
  WikiMetadataBackup exported() {
    auto backup = export_metadata(index());
    EXPECT_TRUE(backup.ok()) << backup.error().display();
    return backup.ok() ? *backup : WikiMetadataBackup{};
  }
};

TEST_F(MetadataBackup, EmptyIndexExportsEmptyLists) {
  WikiMetadataBackup backup = exported();
  EXPECT_EQ(backup.version, 1u);
  EXPECT_GT(backup.exported_at, 1700000000);
  EXPECT_EQ(backup.wiki_root, wiki_.root().string());
  EXPECT_TRUE(backup.block_meta.empty());
  EXPECT_TRUE(backup.review_history.empty());
  EXPECT_TRUE(backup.raw_imports.empty());
}

TEST_F(MetadataBackup, ReplacingImportIntoAFreshWikiGivesTheSameRows) {
  seed();
  std::string file;
  // The backup goes through its text form and back, so the test covers the serializer and the
  // parser as well as the export and import.
  serialize_metadata_backup_pretty(exported(), file);
  auto backup = parse_metadata_backup(file);
  ASSERT_TRUE(backup.ok()) << backup.error();
  ASSERT_EQ(backup->block_meta.size(), 2u);
  // The database holds the widened value 0.8500000238418579; reading it back must give exactly the
  // 32-bit 0.85.
  EXPECT_EQ(backup->block_meta[0].confidence, 0.85f);

  testing::TestWiki fresh;  // the same blocks, as after rebuilding the index
  fresh.add_page("pages/a.md", {"b-a1", "b-a2"});
  fresh.add_page("concepts/c.md", {"b-c1"});
  // This row is not in the backup, so a replacing import has to remove it. If it stayed, the
  // snapshots below would differ.
  fresh.exec("INSERT INTO block_meta (block_id, source, created_at) VALUES ('b-a2', 'x', 1)");
  auto report = import_metadata(fresh.index(), *backup, /*replace=*/true, /*dry_run=*/false);
  ASSERT_TRUE(report.ok()) << report.error().display();
  // After the dry-run and replace flags come found, imported and skipped for block metadata (2, 2,
  // 0) and for the history (3, 3, 0), then found and imported for the import records (2, 2).
  EXPECT_EQ(*report, (MetadataImportReport{false, true, 2, 2, 0, 3, 3, 0, 2, 2}));
  EXPECT_EQ(snapshot(fresh), snapshot());
  EXPECT_EQ(fresh.rows("SELECT confidence FROM block_meta WHERE block_id = 'b-a1'"),
            rows("SELECT confidence FROM block_meta WHERE block_id = 'b-a1'"));
}

TEST_F(MetadataBackup, DryRunChangesNothingAndCountsLikeTheRealImport) {
  seed();
  WikiMetadataBackup backup = exported();
  // No page contains b-gone, so this row and the history entry added below must be counted as
  // skipped. The added import record refers to no block and is accepted.
  backup.block_meta.push_back({"b-gone",
                               Provenance::UserCreated,
                               {},
                               {},
                               {},
                               {},
                               VerificationStatus::Approved,
                               {},
                               {},
                               {},
                               1});
  backup.review_history.push_back({100, "b-gone", std::nullopt, "approved", {}, 1, {}, 1});
  backup.raw_imports.push_back({"raw/new.txt", "/n.txt", "cc", 9});
  // Removed after the export, so the backup still has entry 9 and the real merge at the end has
  // something to restore.
  exec("DELETE FROM review_history WHERE id = 9");
  const Snapshot before = snapshot();

  for (bool replace : {false, true}) {
    auto dry = import_metadata(index(), backup, replace, /*dry_run=*/true);
    ASSERT_TRUE(dry.ok()) << dry.error().display();
    EXPECT_EQ(snapshot(), before) << "replace " << replace;
    // Metadata has 2 seeded rows plus b-gone, giving 3 found, 2 imported, 1 skipped. The history
    // gives 4, 3, 1 in the same way, and the import records 3 and 3. Both modes expect the same
    // numbers, since rows already present count as imported.
    const MetadataImportReport expected{true, replace, 3, 2, 1, 4, 3, 1, 3, 3};
    EXPECT_EQ(*dry, expected);
  }
  auto real = import_metadata(index(), backup, /*replace=*/false, /*dry_run=*/false);
  ASSERT_TRUE(real.ok()) << real.error().display();
  EXPECT_EQ(*real, (MetadataImportReport{false, false, 3, 2, 1, 4, 3, 1, 3, 3}));
  // Entry 9 is back, while entry 100 is absent because its block does not exist.
  EXPECT_EQ(rows("SELECT id FROM review_history ORDER BY id"), (Rows{"3", "7", "9"}));
  EXPECT_EQ(rows("SELECT count(*) FROM raw_imports"), Rows{"3"});
}

TEST_F(MetadataBackup, MergeKeepsEqualRowsAndNeverDropsADifferentOne) {
  seed();
  WikiMetadataBackup backup = exported();
  const Snapshot before = snapshot();
  auto again = import_metadata(index(), backup, false, false);
  ASSERT_TRUE(again.ok()) << again.error().display();
  // The three entries count as imported although they already exist unchanged; the snapshot is
  // what shows that no copies were added.
  EXPECT_EQ(again->review_history_imported, 3u);
  EXPECT_EQ(snapshot(), before);  // importing its own export changes nothing

  // An entry from another wiki whose id is taken here by a different row.
  WikiMetadataBackup other;
  // Id 3 already belongs to an entry for b-a1. The incoming entry must not overwrite it or get
  // lost, so it is stored under a new id, 10, one past the highest existing id of 9.
  other.review_history = {{3, "b-a2", std::nullopt, "rejected", "bob", 60, "no", 61}};
  // Metadata is keyed by block, so here the incoming row wins: the merge replaces the existing
  // b-a1 values instead of keeping both.
  other.block_meta = {{"b-a1",
                       Provenance::DirectExtract,
                       {},
                       {},
                       {},
                       {},
                       VerificationStatus::Approved,
                       {},
                       {},
                       {},
                       62}};
  // Import records are keyed by raw_path and behave like block metadata, so the new source path
  // takes the place of the old one.
  other.raw_imports = {{"raw/20240101_000000_a.pdf", "/elsewhere/a.pdf", "aa", 63}};
  auto merged = import_metadata(index(), other, false, false);
  ASSERT_TRUE(merged.ok()) << merged.error().display();
  EXPECT_EQ(merged->review_history_imported, 1u);
  EXPECT_EQ(rows("SELECT id, block_id, to_verification FROM review_history ORDER BY id"),
            (Rows{"3|b-a1|approved", "7|b-a1|flagged", "9|b-c1|unreviewed", "10|b-a2|rejected"}));
  EXPECT_EQ(rows("SELECT source, verification, created_at FROM block_meta WHERE block_id = "
                 "'b-a1'"),
            Rows{"direct_extract|approved|62"});
  EXPECT_EQ(rows("SELECT source_path FROM raw_imports WHERE raw_path LIKE '%a.pdf'"),
            Rows{"/elsewhere/a.pdf"});
}

TEST_F(MetadataBackup, ReplaceEmptiesTheTablesFirst) {
  seed();
  // A default backup has three empty lists, so replacing with it clears the tables and nothing is
  // put back.
  auto report = import_metadata(index(), WikiMetadataBackup{}, /*replace=*/true, false);
  ASSERT_TRUE(report.ok()) << report.error().display();
  EXPECT_EQ(snapshot(), Snapshot{});
}

TEST_F(MetadataBackup, ImportRecordsOutsideTheRawFolderRefuseTheImport) {
  seed();
  const Snapshot before = snapshot();
  // The paths cover parent steps, absolute paths, another folder, the bare raw/ folder and
  // backslash forms. The last one passes its length, 7, because a plain C string would end at the
  // zero byte and become the ordinary path raw/a.
  for (const std::string& path :
       Rows{"../outside.pdf", "/etc/passwd", "raw/../../x", "pages/a.md", "raw/", "raw/..\\..\\x",
            "C:\\raw\\a", "raw\\..\\..\\x", std::string("raw/a\0b", 7)}) {
    WikiMetadataBackup backup = exported();
    // The bad record is added after valid ones, so the test also shows that the good rows are not
    // imported without it.
    backup.raw_imports.push_back({path, "/s", "h", 1});
    // Replace mode makes this strict: if the tables were emptied before the refusal and not
    // restored, the snapshot check below would fail.
    auto report = import_metadata(index(), backup, /*replace=*/true, false);
    ASSERT_FALSE(report.ok()) << path;
    EXPECT_EQ(report.error().display(), "other: invalid raw import path: " + path);
    EXPECT_EQ(snapshot(), before) << path;
  }
}

TEST_F(MetadataBackup, ExportLeavesOutUnreadableRows) {
  seed();
  exec("PRAGMA foreign_keys = OFF");
  // SQLite lets an integer column hold text it cannot convert, so the insert succeeds and the bad
  // timestamp is met only when the export reads the row.
  exec(
      "INSERT INTO review_history VALUES (20, 'b-a1', NULL, 'approved', NULL, 'yesterday', NULL, "
      "1)");
  exec("INSERT INTO raw_imports VALUES ('raw/c', x'00', 'cc', 1)");
  WikiMetadataBackup backup = exported();
  // The counts equal those of seed(): one unreadable row is left out without failing the export or
  // dropping its neighbours.
  EXPECT_EQ(backup.review_history.size(), 3u);
  EXPECT_EQ(backup.raw_imports.size(), 2u);
  EXPECT_EQ(backup.block_meta.size(), 2u);
}

TEST_F(MetadataBackup, AFailureWhileSteppingFailsTheExport) {
  seed();
  // A table that fails only once rows are produced, not when prepared.
  exec("DROP TABLE review_history");
  // The view takes over the table's name and columns, so the export's query still prepares. json()
  // then raises an error on the malformed text when the row is computed. Unlike an unreadable
  // value, this must fail the whole export, or a partial backup would pass for a complete one.
  exec(
      "CREATE VIEW review_history (id, block_id, from_verification, to_verification, "
      "reviewed_by, reviewed_at, note, created_at) AS "
      "SELECT 1, 'b-a1', NULL, 'approved', NULL, json('{broken'), NULL, 1");
  auto backup = export_metadata(index());
  ASSERT_FALSE(backup.ok());
  EXPECT_EQ(backup.error().kind, WikiErrorKind::Sql);
}

}  // namespace
}  // namespace wiki
