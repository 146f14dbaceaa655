/*
 * Exercises how the wiki root is resolved from the environment, how the SQLite index below it is
 * opened, and the handle shared by the whole process. Tests of the environment set it through
 * ScopedEnv and call the functions that take no path; the others hand a scratch folder to
 * open_wiki_index_at. Results are read back from outside, by SQL on a pooled connection and by
 * looking at the folders. The shared handle stays open once it has opened, so its failing call has
 * to come before the successful one.
 */
#include "wiki_engine/store/engine.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/rescan.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using wiki::testing::ScopedEnv;
using wiki::testing::ScratchDir;

std::string query_text(Connection& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  if (!stmt.ok() || !*stmt->step()) return "<none>";
  Row row = stmt->row();
  if (auto text = row.optional_text(0); text.ok()) return text->value_or("<null>");
  return std::to_string(*row.int64(0));
}

void write_file(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(WikiRoot, EnvironmentVariableTrimmedElseHomeFolder) {
  ScopedEnv home("HOME", "/home/tester");
  ScopedEnv root("TAVO_WIKI_ROOT", nullptr);
  struct Case {
    const char* env;  // nullptr: unset
    const char* expected;
  };
  // Trimming covers Unicode white space as well as ASCII: the no-break space \xC2\xA0 is dropped
  // from the front, while the space inside "my wiki" stays. A value with nothing left after
  // trimming counts as unset, and a relative path is returned as it is.
  const Case cases[] = {
      {nullptr, "/home/tester/.kelvo/wiki"},
      {"", "/home/tester/.kelvo/wiki"},
      {"   ", "/home/tester/.kelvo/wiki"},
      {"\t\xE3\x80\x80\n", "/home/tester/.kelvo/wiki"},  // ideographic space
      {"\xFF/wiki", "/home/tester/.kelvo/wiki"},         // not valid UTF-8
      {"  /data/wiki  ", "/data/wiki"},
      {"\xC2\xA0/data/my wiki\n", "/data/my wiki"},
      {"relative/wiki", "relative/wiki"},
  };
  for (const Case& c : cases) {
    root.set(c.env);
    auto resolved = resolve_wiki_root();
    ASSERT_TRUE(resolved.ok());
    // A null char pointer must not be streamed, hence the substitute text for the unset case.
    EXPECT_EQ(resolved->string(), c.expected) << (c.env ? c.env : "<unset>");
  }
}

TEST(WikiRoot, EmptyHomeFallsBackToThePasswordEntry) {
  const passwd* entry = getpwuid(getuid());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "no password entry";
  // Copied into a string before the resolver runs, because getpwuid returns storage that a later
  // call may overwrite.
  const std::string expected = (fs::path(entry->pw_dir) / ".kelvo" / "wiki").string();
  ScopedEnv home("HOME", "");
  ScopedEnv root("TAVO_WIKI_ROOT", nullptr);
  auto resolved = resolve_wiki_root();
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(resolved->string(), expected);
}

TEST(WikiIndexOpen, FirstOpenCreatesTheWikiAndALaterOneOnlyRewritesTheRoot) {
  ScratchDir dir;
  const fs::path root = dir.path() / "nested" / "wiki";
  // Neither "nested" nor "wiki" exists yet, so the open has to create the whole chain; the added
  // spaces check that trimming also applies on this road.
  ScopedEnv env("TAVO_WIKI_ROOT", ("  " + root.string() + " ").c_str());
  {
    auto index = open_wiki_index();
    ASSERT_TRUE(index.ok()) << index.error().display();
    EXPECT_EQ((*index)->root(), root);
    for (const char* folder : {"daily", "concepts", "sources", "pages", "raw", ".index"}) {
      EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    }
    EXPECT_TRUE(fs::is_regular_file(root / ".index" / "wiki.db"));
    // The open returns only once the pool has filled, so all eight connections are already there.
    EXPECT_EQ((*index)->pool().open_count(), 8u);

    // Declared after the index and so destroyed before it; both are gone at the closing brace,
    // ahead of the second open.
    auto conn = (*index)->connection();
    ASSERT_TRUE(conn.ok());
    EXPECT_EQ(query_text(conn->get(), "SELECT value FROM meta WHERE key = 'schema_version'"), "15");
    EXPECT_EQ(query_text(conn->get(), "SELECT value FROM meta WHERE key = 'wiki_root'"),
              root.string());
    EXPECT_EQ(query_text(conn->get(), "SELECT COUNT(*) FROM meta"), "2");
    // Marks that show whether the next open migrates again.
    ASSERT_TRUE(conn->get()
                    .exec("DROP INDEX idx_refs_kind;"
                          "UPDATE meta SET value = 'elsewhere' WHERE key = 'wiki_root';")
                    .ok());
  }
  auto again = open_wiki_index();
  ASSERT_TRUE(again.ok()) << again.error().display();
  auto conn = (*again)->connection();
  ASSERT_TRUE(conn.ok());
  // A count of 1 would mean that the second open had run the schema statements again. The root
  // row, by contrast, must have lost its "elsewhere".
  EXPECT_EQ(
      query_text(conn->get(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_refs_kind'"),
      "0");
  EXPECT_EQ(query_text(conn->get(), "SELECT value FROM meta WHERE key = 'wiki_root'"),
            root.string());
}

TEST(WikiIndexOpen, ConnectionsCarryTheirSettings) {
  ScratchDir dir;
  auto index = open_wiki_index_at(dir.path());
  ASSERT_TRUE(index.ok()) << index.error().display();
  auto conn = (*index)->connection();
  ASSERT_TRUE(conn.ok());
  // WAL mode is stored in the database file, but the settings checked after it belong to a single
  // connection, so each pooled connection has to set them for itself.
  EXPECT_EQ(query_text(conn->get(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_text(conn->get(), "PRAGMA synchronous"), "1");  // NORMAL
  EXPECT_EQ(query_text(conn->get(), "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(query_text(conn->get(), "PRAGMA temp_store"), "2");  // MEMORY
  // A negative cache size is in KiB rather than pages, so this is about 32 MB whatever the page
  // size.
  EXPECT_EQ(query_text(conn->get(), "PRAGMA cache_size"), "-32000");
  EXPECT_EQ(query_text(conn->get(), "PRAGMA busy_timeout"), "5000");
}

// A new index file gets small pages; one written with another size (as
// earlier builds made them) keeps it and opens as before.
TEST(WikiIndexOpen, NewFilesGetSmallPagesAndOldOnesKeepTheirs) {
  ScratchDir fresh;
  {
    auto index = open_wiki_index_at(fresh.path());
    ASSERT_TRUE(index.ok()) << index.error().display();
    auto conn = (*index)->connection();
    ASSERT_TRUE(conn.ok());
    EXPECT_EQ(query_text(conn->get(), "PRAGMA page_size"), "4096");
  }
  ScratchDir old;
  fs::create_directories(old.path() / ".index");
  {
    // Opened directly, not through the index, so the file starts without the wiki's tables or
    // settings.
    auto made = Connection::open((old.path() / ".index" / "wiki.db").string());
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(made->exec("PRAGMA page_size = 8192; CREATE TABLE kept (x); "
                           "INSERT INTO kept VALUES (1)")
                    .ok());
  }
  auto index = open_wiki_index_at(old.path());
  ASSERT_TRUE(index.ok()) << index.error().display();
  auto conn = (*index)->connection();
  ASSERT_TRUE(conn.ok());
  EXPECT_EQ(query_text(conn->get(), "PRAGMA page_size"), "8192");
  EXPECT_EQ(query_text(conn->get(), "PRAGMA journal_mode"), "wal");
  // The foreign table survives, which shows that the existing file was taken over and not replaced
  // by a new one.
  EXPECT_EQ(query_text(conn->get(), "SELECT x FROM kept"), "1");
  // A rebuild empties and refills the tables of the same file.
  ASSERT_TRUE(rebuild_index(**index).ok());
  EXPECT_EQ(query_text(conn->get(), "PRAGMA page_size"), "8192");
}

TEST(WikiIndexOpen, AFileWhereAPageFolderBelongsDoesNotStopTheOpen) {
  ScratchDir dir;
  write_file(dir.path() / "daily");
  // The blocked folder is an error for the folder helper on its own, yet the open carries on
  // without it and leaves the file in its place.
  EXPECT_FALSE(ensure_wiki_dirs_at(dir.path()).ok());
  auto index = open_wiki_index_at(dir.path());
  ASSERT_TRUE(index.ok()) << index.error().display();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "daily"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / ".index" / "wiki.db"));
}

TEST(WikiIndexOpen, FailuresAreErrors) {
  ScratchDir dir;
  write_file(dir.path() / "file");
  // No folder can be created below a regular file, so the index folder itself is out of reach and
  // the open has to fail.
  auto under_file = open_wiki_index_at(dir.path() / "file" / "wiki");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error().kind, WikiErrorKind::Io);

  // A folder where the database belongs is no failure to wait out: it is
  // set aside before any connection opens and a new file made. A failed
  // connection attempt would be retried only after an hour, so the pool
  // would never fill and the open would fail however fast the machine.
  const fs::path index_dir = dir.path() / "root" / ".index";
  fs::create_directories(index_dir / "wiki.db");
  PoolSettings settings;
  settings.retry_initial_delay = std::chrono::hours(1);
  settings.retry_max_delay = std::chrono::hours(1);
  auto mended = open_wiki_index_at(dir.path() / "root", settings);
  ASSERT_TRUE(mended.ok()) << mended.error().debug();
  EXPECT_TRUE(fs::is_regular_file(index_dir / "wiki.db"));
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(index_dir)) {
    // rfind with position 0 is a prefix test; each folder with the prefix adds one, so the old
    // folder must have been renamed exactly once.
    kept +=
        entry.is_directory() && entry.path().filename().string().rfind("wiki.db.damaged-", 0) == 0;
  }
  EXPECT_EQ(kept, 1u);
}

// The only test that touches the process-wide handle: a failed open leaves
// it unopened, and concurrent first callers then share one open.
TEST(WikiIndexHandle, RetriesAfterFailureAndOpensOnceForConcurrentCallers) {
  ScratchDir dir;
  write_file(dir.path() / "file");
  ScopedEnv env("TAVO_WIKI_ROOT", (dir.path() / "file" / "wiki").c_str());
  auto failed = wiki_index();
  ASSERT_FALSE(failed.ok());
  // The handle reports its error as plain text, so only the start is compared; what follows
  // depends on the scratch path.
  EXPECT_EQ(failed.error().rfind("failed to open wiki index: Io(\"", 0), 0u) << failed.error();

  const fs::path good = dir.path() / "good";
  env.set(good.c_str());
  // Each thread writes only its own slot and the vector is not resized, so no lock is needed; the
  // slots are read after the joins. A failed call leaves its slot null.
  std::vector<const WikiIndex*> seen(6, nullptr);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < seen.size(); ++i) {
    callers.emplace_back([&seen, i] {
      auto index = wiki_index();
      if (index.ok()) seen[i] = *index;
    });
  }
  for (std::thread& t : callers) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const WikiIndex* index : seen) EXPECT_EQ(index, seen[0]);
  EXPECT_EQ(seen[0]->root(), good);

  // The root is fixed for the life of the process.
  env.set((dir.path() / "other").c_str());
  auto later = wiki_index();
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(*later, seen[0]);
  EXPECT_FALSE(fs::exists(dir.path() / "other"));
}

TEST(WikiIndexOpen, WrittenPathsCollectFromManyThreads) {
  ScratchDir dir;
  auto index = open_wiki_index_at(dir.path());
  ASSERT_TRUE(index.ok());
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      // The numbers t * 50 + i run from 0 to 199 without overlap, for example 50 to 99 for t = 1,
      // so the threads record 200 different paths.
      for (int i = 0; i < 50; ++i) {
        (*index)->record_written_path(dir.path() / ("p" + std::to_string(t * 50 + i) + ".md"));
      }
    });
  }
  for (std::thread& t : writers) t.join();
  (*index)->record_written_path(dir.path() / "p0.md");
  // Recording p0.md a second time adds nothing: repeated paths are kept once, so the size is 4 *
  // 50 and not 201.
  EXPECT_EQ((*index)->written_paths().size(), 200u);
}

}  // namespace
}  // namespace wiki
