#include "wiki_engine/indexer/rescan.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "indexer/ingest.h"
#include "support/index_fixture.h"

namespace wiki {
namespace {

using testing::IndexFixture;
namespace fs = std::filesystem;

// Captures the warnings of the indexing log target.
class CapturedLog {
 public:
  CapturedLog() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    sink_->set_pattern("%l %v");
    logger_ = std::make_shared<spdlog::logger>("tavo_ai_core_wiki::index::ingest", sink_);
    spdlog::register_logger(logger_);
  }
  ~CapturedLog() { spdlog::drop(logger_->name()); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out = sink_->last_formatted();
    for (std::string& line : out) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return out;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

class RescanTest : public IndexFixture {
 protected:
  ReindexReport rescan(bool full) {
    auto r = rescan_wiki(index(), full);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : ReindexReport{};
  }
  void write_small_wiki() {
    write("pages/a.md", "# A ^b-aaaaaaaa\n\nLinks [[B]] and ((b-bbbbbbbb)) #t ^b-aaaaaaab\n");
    write("concepts/B.md", "# B ^b-bbbbbbbb\n\nplain\n");
  }
};

std::string counts(const ReindexReport& r) { return reindex_report_json(r); }

TEST_F(RescanTest, SyncCountsAndJsonForm) {
  write_small_wiki();
  EXPECT_EQ(
      counts(rescan(false)),
      R"({"scanned":2,"unchanged":0,"updated":2,"deleted":0,"errors":0,"blocks":4,"refs":3})");
  EXPECT_EQ(
      counts(rescan(false)),
      R"({"scanned":2,"unchanged":2,"updated":0,"deleted":0,"errors":0,"blocks":0,"refs":0})");
  // A full rescan writes every page again: the stored hashes went with them.
  EXPECT_EQ(
      counts(rescan(true)),
      R"({"scanned":2,"unchanged":0,"updated":2,"deleted":0,"errors":0,"blocks":4,"refs":3})");
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE resolved = 1"), "3");
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-aaaaaaab'"), "t");
}

TEST_F(RescanTest, DeletedFileRemovesThePageAndUnresolvesLinksToIt) {
  write_small_wiki();
  rescan(false);
  fs::remove(path("concepts/B.md"));
  const ReindexReport r = rescan(false);
  EXPECT_EQ(r.deleted, 1u);
  EXPECT_EQ(r.scanned, 1u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'concepts/B.md'"), "0");
  EXPECT_EQ(rows("SELECT kind, resolved FROM refs ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"page_link", "0"}, {"block_ref", "0"}, {"tag", "1"}}));
}

TEST_F(RescanTest, WhichFilesAreScanned) {
  struct Case {
    const char* rel;
    bool scanned;
  } cases[] = {
      {"pages/README.MD", true},          {"pages/notes.txt", false},  {"pages/.index/x.md", false},
      {"deep/er/.index/y.md", false},     {"pages/.Index/z.md", true}, {".index/top.md", false},
      {"pages/folder.md/inner.md", true},
  };
  for (const Case& c : cases) write(c.rel, "text\n");
  rescan(false);
  for (const Case& c : cases) {
    EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = '" + std::string(c.rel) + "'"),
              c.scanned ? "1" : "0")
        << c.rel;
  }
}

TEST_F(RescanTest, LinksAreFollowedOnlyToFilesInsideTheRoot) {
  write("pages/real.md", "real\n");
  testing::ScratchDir outside;
  std::ofstream(outside.path() / "out.md") << "outside\n";
  fs::create_directories(outside.path() / "dir");
  std::ofstream(outside.path() / "dir" / "in.md") << "in linked folder\n";
  fs::create_symlink(path("pages/real.md"), path("pages/alias.md"));
  fs::create_symlink(outside.path() / "out.md", path("pages/out.md"));
  fs::create_directory_symlink(outside.path() / "dir", path("pages/linked"));
  const ReindexReport r = rescan(false);
  EXPECT_EQ(r.scanned, 2u);
  EXPECT_EQ(value("SELECT group_concat(id, ',') FROM (SELECT id FROM pages ORDER BY id)"),
            "pages/alias.md,pages/real.md");
}

// A page that repeats an anchor is indexed whole by a sync and by a
// rebuild: the first block keeps the id, the later one gets a fresh id.
TEST_F(RescanTest, APageThatRepeatsAnAnchorIsIndexedWhole) {
  write_small_wiki();
  rescan(false);
  write("concepts/B.md", "# B ^b-bbbbbbbb\n\nAgain #u ^b-bbbbbbbb\n");
  write("pages/c.md", "new page #t ^b-cccccccc\n");
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "rebuild" : "sync");
    CapturedLog log;
    const ReindexReport r = rescan(full);
    EXPECT_EQ(r.errors, 0u);
    EXPECT_EQ(r.updated, full ? 3u : 2u);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-bbbbbbbb'"), "B");
    EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'concepts/B.md'"), "2");
    EXPECT_EQ(value("SELECT tags FROM fts WHERE content LIKE 'Again%'"), "u");
    EXPECT_EQ(value("SELECT has_unanchored_blocks FROM pages WHERE id = 'concepts/B.md'"), "0");
    EXPECT_EQ(value("SELECT resolved FROM refs WHERE raw_text = '((b-bbbbbbbb))'"), "1");
    EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-cccccccc'"), "t");
  }
}

TEST_F(RescanTest, FullRescanKeepsBlockStateOfBlocksThatStillExist) {
  write("pages/a.md", "Kept ^b-keepkeep\n\nGoes ^b-dropdrop\n");
  rescan(false);
  for (const char* id : {"b-keepkeep", "b-dropdrop"}) {
    const std::string b = id;
    exec(
        "INSERT INTO block_meta (block_id, source, confidence, verification, created_at) "
        "VALUES ('" +
        b + "', 'direct_extract', 0.5, 'flagged', 3)");
    exec(
        "INSERT INTO review_history (id, block_id, to_verification, reviewed_at, created_at) "
        "VALUES (" +
        std::string(b == "b-keepkeep" ? "41" : "42") + ", '" + b + "', 'flagged', 1, 1)");
    exec("INSERT INTO properties (block_id, key, value) VALUES ('" + b +
         "', 'review_note', 'note')");
  }
  const auto meta = rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'");
  write("pages/a.md", "Kept, edited ^b-keepkeep\n\nGoes, unanchored\n");
  const ReindexReport r = rescan(true);
  EXPECT_EQ(r.updated, 1u);
  EXPECT_EQ(rows("SELECT * FROM block_meta"), meta);
  EXPECT_EQ(rows("SELECT id, block_id FROM review_history"),
            (std::vector<std::vector<std::string>>{{"41", "b-keepkeep"}}));
  EXPECT_EQ(rows("SELECT block_id, value FROM properties WHERE key = 'review_note'"),
            (std::vector<std::vector<std::string>>{{"b-keepkeep", "note"}}));
}

// A block without an anchor takes the id of the block without one it
// replaces (the same text, else the same place), so its block state stays
// through a full rescan and a save of its changed page alike.
TEST_F(RescanTest, BlockStateOfAnUnanchoredBlockIsKept) {
  const std::function<void()> reindexes[] = {
      [&] { rescan(true); },
      [&] {
        write("pages/a.md", "Kept, edited ^b-keepkeep\n\nLoose\n");
        ASSERT_TRUE(upsert_page(index(), path("pages/a.md")).ok());
      },
      [&] {
        write("pages/a.md", "Kept ^b-keepkeep\n\nLoose, edited\n");
        rescan(false);
      },
  };
  for (const auto& reindex : reindexes) {
    write("pages/a.md", "Kept ^b-keepkeep\n\nLoose\n");
    exec("DELETE FROM pages");
    rescan(true);
    const std::string loose = value("SELECT id FROM blocks WHERE content = 'Loose'");
    for (const std::string& b : {std::string("b-keepkeep"), loose}) {
      exec(
          "INSERT OR REPLACE INTO block_meta (block_id, source, verification, created_at) "
          "VALUES ('" +
          b +
          "', 'direct_extract', 'flagged', 3);"
          "INSERT INTO review_history (block_id, to_verification, reviewed_at, created_at) "
          "VALUES ('" +
          b +
          "', 'flagged', 1, 1);"
          "INSERT OR REPLACE INTO properties (block_id, key, value) VALUES ('" +
          b + "', 'review_note', 'note')");
    }
    reindex();
    EXPECT_EQ(value("SELECT id FROM blocks WHERE content LIKE 'Loose%'"), loose);
    const std::vector<std::vector<std::string>> both = {{"b-keepkeep"}, {loose}};
    for (const char* table : {"block_meta", "review_history"}) {
      EXPECT_EQ(rows(std::string("SELECT DISTINCT block_id FROM ") + table +
                     " ORDER BY block_id = 'b-keepkeep' DESC"),
                both)
          << table;
    }
    EXPECT_EQ(rows("SELECT block_id FROM properties WHERE key = 'review_note' "
                   "ORDER BY block_id = 'b-keepkeep' DESC"),
              both);
  }
}

TEST_F(RescanTest, UnreadableFolderDoesNotCountItsPagesAsGone) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  write("pages/sub/a.md", "text\n");
  write("pages/b.md", "text\n");
  rescan(false);
  fs::permissions(path("pages/sub"), fs::perms::none);
  const ReindexReport r = rescan(false);
  fs::permissions(path("pages/sub"), fs::perms::owner_all);
  EXPECT_EQ(r.deleted, 0u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages"), "2");
}

TEST_F(RescanTest, NameThatIsNotUtf8IsSkippedAndCounted) {
  write("pages/ok.md", "text\n");
  write("pages/bad\xFF.md", "text\n");
  CapturedLog log;
  const ReindexReport r = rescan(false);
  EXPECT_EQ(r.scanned, 1u);
  EXPECT_EQ(r.errors, 1u);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages"), "1");
}

// Files changed outside the application in ways that move anchored blocks
// between page files. Block state is kept by block id, so it follows its
// block wherever the same sync (or rebuild) finds it again.
class RescanMovesTest : public RescanTest {
 protected:
  struct Files {
    std::vector<std::pair<std::string, std::string>> pages;  // page id, text
  };

  void write_all(const Files& files) {
    for (const auto& [rel, text] : files.pages) write(rel, text);
  }

  void give_state(const std::string& block_id, int history_id) {
    exec(
        "INSERT INTO block_meta (block_id, source, confidence, verification, created_at) "
        "VALUES ('" +
        block_id + "', 'direct_extract', 0.5, 'flagged', " + std::to_string(history_id) + ")");
    exec(
        "INSERT INTO review_history (id, block_id, to_verification, reviewed_at, created_at) "
        "VALUES (" +
        std::to_string(history_id) + ", '" + block_id + "', 'flagged', 1, 1)");
    exec("INSERT INTO properties (block_id, key, value) VALUES ('" + block_id +
         "', 'review_note', 'note " + block_id + "')");
  }

  std::vector<std::vector<std::string>> state() {
    auto out = rows("SELECT block_id, verification, created_at FROM block_meta ORDER BY block_id");
    for (auto& r : rows("SELECT id, block_id FROM review_history ORDER BY id")) out.push_back(r);
    for (auto& r : rows("SELECT block_id, value FROM properties WHERE key = 'review_note' "
                        "ORDER BY block_id")) {
      out.push_back(r);
    }
    return out;
  }

  std::string owners() {
    return value(
        "SELECT group_concat(page_id || ':' || id, ',') FROM "
        "(SELECT page_id, id FROM blocks WHERE id IN ('b-aaaaaaaa', 'b-bbbbbbbb') "
        "ORDER BY page_id, id)");
  }
};

TEST_F(RescanMovesTest, BlockStateFollowsItsBlockAcrossPageFiles) {
  struct Case {
    const char* name;
    Files before;
    std::vector<std::string> removed;
    Files after;
    const char* owners;
  } cases[] = {
      {"rename",
       {{{"pages/old.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}}},
       {"pages/old.md"},
       {{{"pages/new.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}}},
       "pages/new.md:b-aaaaaaaa,pages/new.md:b-bbbbbbbb"},
      {"rename to a name walked after the old one",
       {{{"pages/a.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}}},
       {"pages/a.md"},
       {{{"pages/z.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}}},
       "pages/z.md:b-aaaaaaaa,pages/z.md:b-bbbbbbbb"},
      {"move of one block to a page walked later",
       {{{"pages/a.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}, {"pages/b.md", "B\n"}}},
       {},
       {{{"pages/a.md", "One ^b-aaaaaaaa\n"}, {"pages/b.md", "B\n\nTwo ^b-bbbbbbbb\n"}}},
       "pages/a.md:b-aaaaaaaa,pages/b.md:b-bbbbbbbb"},
      {"move of one block to a page walked earlier",
       {{{"pages/a.md", "A\n"}, {"pages/b.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n"}}},
       {},
       {{{"pages/a.md", "A\n\nTwo ^b-bbbbbbbb\n"}, {"pages/b.md", "One ^b-aaaaaaaa\n"}}},
       "pages/a.md:b-bbbbbbbb,pages/b.md:b-aaaaaaaa"},
      {"swap of two pages' names",
       {{{"pages/a.md", "One ^b-aaaaaaaa\n"}, {"pages/b.md", "Two ^b-bbbbbbbb\n"}}},
       {},
       {{{"pages/a.md", "Two ^b-bbbbbbbb\n"}, {"pages/b.md", "One ^b-aaaaaaaa\n"}}},
       "pages/a.md:b-bbbbbbbb,pages/b.md:b-aaaaaaaa"},
  };
  for (const Case& c : cases) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (full ? " (rebuild)" : " (sync)"));
      exec("DELETE FROM pages");
      for (const auto& entry : fs::directory_iterator(path("pages"))) fs::remove(entry.path());
      write_all(c.before);
      rescan(false);
      give_state("b-aaaaaaaa", 1);
      give_state("b-bbbbbbbb", 2);
      const auto kept = state();
      ASSERT_EQ(kept.size(), 6u);

      for (const std::string& rel : c.removed) fs::remove(path(rel));
      write_all(c.after);
      const ReindexReport r = rescan(full);
      EXPECT_EQ(r.errors, 0u);
      EXPECT_EQ(owners(), c.owners);
      EXPECT_EQ(state(), kept);
      for (const std::string& rel : c.removed) {
        EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = '" + rel + "'"), "0");
      }
      for (const auto& [rel, text] : c.after.pages) {
        EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = '" + rel + "'"), "1") << rel;
      }
    }
  }
}

TEST_F(RescanMovesTest, StateOfBlocksThatAppearNowhereIsDropped) {
  write("pages/old.md", "One ^b-aaaaaaaa\n\nTwo ^b-bbbbbbbb\n");
  rescan(false);
  give_state("b-aaaaaaaa", 1);
  give_state("b-bbbbbbbb", 2);
  fs::remove(path("pages/old.md"));
  write("pages/new.md", "One ^b-aaaaaaaa\n\nTwo, no longer anchored\n");
  const ReindexReport r = rescan(false);
  EXPECT_EQ(r.deleted, 1u);
  EXPECT_EQ(state(), (std::vector<std::vector<std::string>>{{"b-aaaaaaaa", "flagged", "1"},
                                                            {"1", "b-aaaaaaaa"},
                                                            {"b-aaaaaaaa", "note b-aaaaaaaa"}}));
}

// A page copied whole, before or after its original in walk order: both
// pages are indexed, the id and its state stay with the page that held it,
// and a sync gives the ids to the same pages a rebuild does.
TEST_F(RescanMovesTest, AnIdTwoPagesGiveStaysWithThePageThatHeldIt) {
  struct Case {
    const char* copy;
    const char* owners;
  } cases[] = {
      {"pages/b.md", "pages/a.md:b-aaaaaaaa"},
      {"pages/0.md", "pages/a.md:b-aaaaaaaa"},
      {"pages/a/z.md", "pages/a.md:b-aaaaaaaa"},
  };
  for (const Case& c : cases) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(std::string(c.copy) + (full ? " (rebuild)" : " (sync)"));
      exec("DELETE FROM pages");
      fs::remove_all(path("pages"));
      write("pages/a.md", "One ^b-aaaaaaaa\n\n- Two #t\n");
      write("pages/l.md", "[[a#^b-aaaaaaaa]]\n");
      rescan(false);
      give_state("b-aaaaaaaa", 1);
      const auto kept = state();

      write(c.copy, "One ^b-aaaaaaaa\n\n- Two #t\n");
      CapturedLog log;
      const ReindexReport r = rescan(full);
      EXPECT_EQ(r.errors, 0u);
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(owners(), c.owners);
      EXPECT_EQ(state(), kept);
      EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE content = 'One'"), "2");
      EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE content = 'One'"), "2");
      EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE tags = 't'"), "2");
      EXPECT_EQ(value("SELECT resolved FROM refs WHERE src_block IN "
                      "(SELECT id FROM blocks WHERE page_id = 'pages/l.md')"),
                "1");
    }
  }
}

TEST_F(RescanTest, ModificationTimeBeyondNanosecondRangeSaturates) {
  const fs::path file = write("pages/future.md", "text\n");
  // Year 2300: its nanoseconds overflow a signed 64-bit count.
  const struct timespec times[2] = {{10569000000, 0}, {10569000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  rescan(false);
  EXPECT_EQ(value("SELECT mtime_ns FROM pages WHERE id = 'pages/future.md'"),
            "9223372036854775807");
}

// Sets the file's modification time `seconds` before now.
void age_file(const fs::path& file, int seconds) {
  struct timespec now {};
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
  now.tv_sec -= seconds;
  const struct timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Rewrites the file in place with text of the same size and gives it back
// its modification time, as `touch -d` does: size, mtime and inode say
// nothing changed, and only the change time, which no tool sets back,
// moved.
void rewrite_behind_mtime(const fs::path& file, const std::string& text) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_EQ(static_cast<size_t>(before.st_size), text.size());
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
}

TEST_F(RescanTest, AFileIsReadOnlyWhenItsStampCannotVouchForIt) {
  // Each page is indexed and prepared; then the index is made to disagree
  // with every file, so the last sync restores a page's hash only if it
  // reads its file.
  const auto age_stamp = [this](const fs::path& f) {
    // As if read long after its last change: the change time cannot be
    // set back, so the read is moved forward instead.
    exec("UPDATE pages SET stat_checked_ns = stat_checked_ns + 3600000000000 WHERE id = '" +
         fs::relative(f, root()).string() + "'");
  };
  struct Case {
    const char* page;
    std::function<void(const fs::path&)> before_sync;  // before the first sync
    std::function<void(const fs::path&)> after_sync;   // between the syncs
    bool read;
  };
  const Case cases[] = {
      // Read long after its last change: the stamp vouches for it.
      {"pages/old.md", nullptr, age_stamp, false},
      // Changed within the clock's slack of its read ("racily clean"): a
      // change in the same tick would leave the same stamp.
      {"pages/racy.md", nullptr, nullptr, true},
      // An mtime set back is no older change: setting it moved the change
      // time, within the slack of the read.
      {"pages/mtime-set-back.md", [](const fs::path& f) { age_file(f, 3600); }, nullptr, true},
      // Touched after indexing: read once, found as indexed, stamped anew;
      // from then on the new stamp vouches for it.
      {"pages/touched.md", nullptr,
       [this, age_stamp](const fs::path& f) {
         age_file(f, 3600);
         EXPECT_EQ(rescan(false).updated, 0u);
         age_stamp(f);
       },
       false},
      // Rewritten behind its mtime: the change time gives it away.
      {"pages/behind.md", nullptr,
       [age_stamp](const fs::path& f) {
         age_stamp(f);
         rewrite_behind_mtime(f, "# Behind\n");
       },
       true},
      // Indexed before change times were kept (an older index file).
      {"pages/unstamped.md", nullptr,
       [this, age_stamp](const fs::path& f) {
         age_stamp(f);
         exec("UPDATE pages SET stat_ctime_ns = NULL WHERE id = 'pages/unstamped.md'");
       },
       true},
  };
  for (const Case& c : cases) {
    const fs::path file = write(c.page, "# Before\n");
    if (c.before_sync) c.before_sync(file);
  }
  EXPECT_EQ(rescan(false).updated, std::size(cases));
  for (const Case& c : cases) {
    if (c.after_sync) c.after_sync(root() / c.page);
  }
  exec("UPDATE pages SET content_hash = 'stale'");
  rescan(false);
  for (const Case& c : cases) {
    EXPECT_EQ(
        value(std::string("SELECT content_hash = 'stale' FROM pages WHERE id = '") + c.page + "'"),
        c.read ? "0" : "1")
        << c.page;
  }
  EXPECT_EQ(value("SELECT content FROM blocks WHERE page_id = 'pages/behind.md'"), "Behind");

  // A sync someone asks for reads them all.
  exec("UPDATE pages SET content_hash = 'stale'");
  auto asked = rescan_wiki(index(), false, FileCheck::Contents);
  ASSERT_TRUE(asked.ok()) << asked.error().display();
  EXPECT_EQ(asked->updated, std::size(cases));
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE content_hash = 'stale'"), "0");
}

TEST_F(RescanTest, TempFilesOfKilledWritesAreRemovedWhenOlderThanTheProcess) {
  struct Case {
    const char* rel;
    bool old;
    bool stays;
  } cases[] = {
      {"pages/.a.md.tmp-0123456789abcdef", true, false},
      {"pages/deep/.b.md.tmp-fedcba9876543210", true, false},
      {"pages/.c.md.tmp-0123456789abcdef", false, true},  // a write still going on
      {"pages/.d.md.tmp-notours", true, true},
      {"pages/.e.md.tmp-0123456789ABCDEF", true, true},
  };
  const struct timespec long_ago[2] = {{1000, 0}, {1000, 0}};
  for (const Case& c : cases) {
    const fs::path file = write(c.rel, "half a page");
    if (c.old) {
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
    }
  }
  const ReindexReport r = rescan(false);
  EXPECT_EQ(r.scanned, 0u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(path(c.rel)), c.stays) << c.rel;
}

// A write in another process that began before this one started is still
// going on while it holds its temporary file: the file must survive the
// start-up cleaning, or that write's rename fails.
TEST_F(RescanTest, TempFileOfAWriteStillGoingOnSurvivesTheCleaning) {
  const fs::path file = write("pages/.live.md.tmp-0123456789abcdef", "half a page");
  const struct timespec long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
  const int writer = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  rescan(false);
  EXPECT_TRUE(fs::exists(file));
  ::close(writer);  // the write ends (or is killed): the lock goes with it
  rescan(false);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace wiki
