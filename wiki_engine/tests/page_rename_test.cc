// Page rename and delete: files and attachments folders move or go, the
// index follows, block state stays with its block ids, and the links of the
// wiki follow a renamed page; every refusal leaves everything in place.
#include "wiki_engine/edit/page_rename.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "synthetic_wiki.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/records/reindex_report.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

class PageRename : public testing::BlockFixture {
 protected:
  void review(const std::string& block_id, VerificationStatus verdict, const std::string& note) {
    BlockMetaUpdate update;
    update.source = Provenance::LlmGenerated;
    update.verification = verdict;
    update.reviewed_by = "ann";
    update.reviewed_at = 100;
    update.review_note = note;
    ASSERT_TRUE(set_block_meta(index(), block_id, update).ok());
  }

  // The state of the given blocks that lives only in the database.
  std::vector<std::string> block_state(const std::string& ids) {
    std::vector<std::string> out;
    for (const std::string& sql :
         {"SELECT block_id, source, verification, reviewed_by, reviewed_at, created_at"
          " FROM block_meta WHERE block_id IN (" +
              ids + ") ORDER BY block_id",
          "SELECT id, block_id, from_verification, to_verification, note FROM review_history"
          " WHERE block_id IN (" +
              ids + ") ORDER BY id",
          "SELECT block_id, value FROM properties WHERE key = 'review_note' AND block_id IN (" +
              ids + ") ORDER BY block_id"}) {
      append_lines(out, sql);
    }
    return out;
  }

  WikiResult<RenamePageResult> rename(const std::string& from, const std::string& to) {
    return rename_page(index(), from, to);
  }
};

TEST_F(PageRename, MovesFileAssetsAndLinksAndKeepsBlockState) {
  page("concepts/Foo.md",
       "# Foo ^b-aaaaaaaa\n\n![img](Foo.assets/a.png) ![[./Foo.assets/b.png]] "
       "![x](MyFoo.assets/c.png) ^b-bbbbbbbb\n");
  write("concepts/Foo.assets/a.png", "png");
  page("pages/a.md", "[[Foo]] [[concepts/Foo#^b-bbbbbbbb]] ![[concepts/Foo.md]] ^b-cccccccc\n");
  review("b-aaaaaaaa", VerificationStatus::Approved, "checked");
  review("b-bbbbbbbb", VerificationStatus::Flagged, "");
  const std::vector<std::string> state = block_state("'b-aaaaaaaa','b-bbbbbbbb'");
  ASSERT_EQ(state.size(), 5u);
  // The embed of an image file names no page, before and after.
  const std::string dead = "SELECT raw_text FROM refs WHERE resolved = 0";
  ASSERT_EQ(value(dead), "![[./Foo.assets/b.png]]");

  WikiResult<RenamePageResult> renamed = rename("concepts/Foo.md", "concepts/Bar.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  EXPECT_EQ(renamed->from, "concepts/Foo.md");
  EXPECT_EQ(renamed->to, "concepts/Bar.md");
  EXPECT_TRUE(renamed->moved_assets);
  EXPECT_EQ(renamed->rewritten_refs, 3u);

  EXPECT_FALSE(fs::exists(path("concepts/Foo.md")));
  EXPECT_FALSE(fs::exists(path("concepts/Foo.assets")));
  EXPECT_TRUE(fs::exists(path("concepts/Bar.assets/a.png")));
  // Only a path that begins with the old folder's name changes.
  EXPECT_EQ(text("concepts/Bar.md"),
            "# Foo ^b-aaaaaaaa\n\n![img](Bar.assets/a.png) ![[./Bar.assets/b.png]] "
            "![x](MyFoo.assets/c.png) ^b-bbbbbbbb\n");
  EXPECT_EQ(text("pages/a.md"),
            "[[concepts/Bar]] [[concepts/Bar#^b-bbbbbbbb]] ![[concepts/Bar]] ^b-cccccccc\n");

  EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = 'concepts/Foo.md'"), "0");
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-aaaaaaaa'"), "concepts/Bar.md");
  EXPECT_EQ(block_state("'b-aaaaaaaa','b-bbbbbbbb'"), state);
  EXPECT_EQ(value(dead), "![[./Bar.assets/b.png]]");
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE resolved = 0"), "1");
}

TEST_F(PageRename, SameStemIntoANewFolderLeavesTheTextAlone) {
  page("concepts/Foo.md", "![a](Foo.assets/a.png) ^b-aaaaaaaa\n");
  write("concepts/Foo.assets/a.png", "png");
  const std::string before = text("concepts/Foo.md");
  WikiResult<RenamePageResult> renamed = rename("concepts/Foo.md", "pages/new/deep/Foo.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  EXPECT_TRUE(renamed->moved_assets);
  EXPECT_EQ(text("pages/new/deep/Foo.md"), before);
  EXPECT_TRUE(fs::exists(path("pages/new/deep/Foo.assets/a.png")));
}

TEST_F(PageRename, WithoutAssetsFolder) {
  page("pages/a.md", "text ^b-aaaaaaaa\n");
  write("pages/b.assets/keep.png", "png");  // the target's folder is no obstacle
  WikiResult<RenamePageResult> renamed = rename("pages/a.md", "pages/b.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  EXPECT_FALSE(renamed->moved_assets);
  EXPECT_EQ(renamed->rewritten_refs, 0u);
  EXPECT_TRUE(fs::exists(path("pages/b.assets/keep.png")));
}

TEST_F(PageRename, RefusalsMoveNothing) {
  page("pages/a.md", "a ^b-aaaaaaaa\n");
  write("pages/a.assets/x.png", "png");
  page("pages/taken.md", "t ^b-bbbbbbbb\n");
  write("pages/free.assets/y.png", "png");
  fs::create_directories(path("pages/folder.md"));
  const fs::path outside = root().parent_path() / (root().filename().string() + "-outside");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, path("pages/out"));
  struct Case {
    std::string from;
    std::string to;
    std::string shown;
  };
  const std::string with_nul("pages/b\0.md", 11);
  const std::vector<Case> cases = {
      {"../a.md", "pages/b.md", "other: invalid page path: ../a.md"},
      {"pages/a.md", "/abs/b.md", "other: invalid page path: /abs/b.md"},
      {"pages/a.md", "C:\\b.md", "other: invalid page path: C:\\b.md"},
      {"pages/a.md", with_nul, "other: invalid page path: " + with_nul},
      {"pages/a.md", "pages/b.txt", "other: page must be a markdown file: pages/b.txt"},
      {"pages/a.md", "pages/b]]c.md", "other: invalid reference target: pages/b]]c"},
      {"pages/a.md", "pages/out/b.md", "other: invalid page path: pages/out/b.md"},
      {"pages/missing.md", "pages/b.md", "page not found: pages/missing.md"},
      {"pages/a.md", "pages/a.md", "other: target page already exists: pages/a.md"},
      {"pages/a.md", "pages/taken.md", "other: target page already exists: pages/taken.md"},
      {"pages/a.md", "pages/folder.md", "other: target page already exists: pages/folder.md"},
      {"pages/a.md", "pages/free.md",
       "other: target assets directory already exists: " + path("pages/free.assets").string()},
  };
  for (const Case& c : cases) {
    WikiResult<RenamePageResult> refused = rename(c.from, c.to);
    ASSERT_FALSE(refused.ok()) << c.to;
    EXPECT_EQ(refused.error().display(), c.shown);
  }
  EXPECT_EQ(text("pages/a.md"), "a ^b-aaaaaaaa\n");
  EXPECT_TRUE(fs::exists(path("pages/a.assets/x.png")));
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-aaaaaaaa'"), "pages/a.md");
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

TEST_F(PageRename, DeleteRemovesFileFolderAndRowsAndCountsInboundRefs) {
  page("concepts/Foo.md", "# Foo ^b-aaaaaaaa\n\n[[#Foo]] ^b-bbbbbbbb\n");
  write("concepts/Foo.assets/a.png", "png");
  page("pages/a.md",
       "[[Foo]] [[concepts/Foo.md#^b-aaaaaaaa]] [[concepts/Foo#Foo]] [[foo]] ^b-cccccccc\n");
  WikiResult<DeletePageResult> deleted = delete_page(index(), "concepts/Foo.md");
  ASSERT_TRUE(deleted.ok()) << deleted.error().display();
  EXPECT_EQ(deleted->page, "concepts/Foo.md");
  EXPECT_TRUE(deleted->deleted_assets);
  // The page's own heading link counts; "foo" names another page.
  EXPECT_EQ(deleted->inbound_refs, 4u);
  EXPECT_FALSE(fs::exists(path("concepts/Foo.md")));
  EXPECT_FALSE(fs::exists(path("concepts/Foo.assets")));
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'concepts/Foo.md'"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE resolved = 1"), "0");
  // The linking page keeps its links, which are dead now.
  EXPECT_EQ(text("pages/a.md"),
            "[[Foo]] [[concepts/Foo.md#^b-aaaaaaaa]] [[concepts/Foo#Foo]] [[foo]] ^b-cccccccc\n");
}

TEST_F(PageRename, DeleteOfAGoneFileAndOfAnUnlinkedPage) {
  page("pages/gone.md", "g ^b-aaaaaaaa\n");
  page("pages/other.md", "[[gone]] ^b-bbbbbbbb\n");
  fs::remove(path("pages/gone.md"));
  WikiResult<DeletePageResult> gone = delete_page(index(), "pages/gone.md");
  ASSERT_TRUE(gone.ok()) << gone.error().display();
  EXPECT_FALSE(gone->deleted_assets);
  EXPECT_EQ(gone->inbound_refs, 1u);
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = 'pages/gone.md'"), "0");

  WikiResult<DeletePageResult> lonely = delete_page(index(), "pages/other.md");
  ASSERT_TRUE(lonely.ok());
  EXPECT_EQ(lonely->inbound_refs, 0u);

  WikiResult<DeletePageResult> refused = delete_page(index(), "../x.md");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "other: invalid page path: ../x.md");
}

TEST_F(PageRename, DeleteOfALinkedAssetsFolderKeepsWhatItPointsAt) {
  const fs::path outside = root().parent_path() / (root().filename().string() + "-assets");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.png") << "png";
  page("pages/a.md", "a ^b-aaaaaaaa\n");
  fs::create_directory_symlink(outside, path("pages/a.assets"));
  WikiResult<DeletePageResult> deleted = delete_page(index(), "pages/a.md");
  ASSERT_TRUE(deleted.ok()) << deleted.error().display();
  EXPECT_TRUE(deleted->deleted_assets);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("pages/a.assets"))));
  EXPECT_TRUE(fs::exists(outside / "keep.png"));
  fs::remove_all(outside);
}

// A wiki of fully anchored pages, many of them linking to one hub page in
// every spelling, some with dead links of their own.
class GeneratedWikiRename : public PageRename {
 protected:
  static std::string id(int page, int block) {
    return fmt::format("b-p{:03d}x{:03d}", page, block);
  }

  void generate(int pages) {
    page("concepts/Hub.md", fmt::format("# Hub ^{}\n\n## Section ^{}\n\nsee [[Hub#Section]] ^{}\n",
                                        id(0, 0), id(0, 1), id(0, 2)));
    const char* const forms[] = {"[[Hub]]",         "[[concepts/Hub]]", "[[concepts/Hub.md]]",
                                 "![[Hub]]",        "[[Hub.md]]",       "[[Hub#Section]]",
                                 "[[concepts/Hub#^"};
    for (int p = 1; p < pages; ++p) {
      std::string t = fmt::format("# Page {} ^{}\n\n", p, id(p, 0));
      const std::string form = forms[p % std::size(forms)];
      const std::string hub_link = form.ends_with("^") ? form + id(0, p % 3) + "]]" : form;
      t += fmt::format("- {} and [[Page {}]] ^{}\n", hub_link, p % (pages - 1) + 1, id(p, 1));
      t += fmt::format("- (({})) [[Nowhere {}]] ^{}\n", id(0, 1), p % 5, id(p, 2));
      page(fmt::format("{}/Page {}.md", p % 2 ? "pages" : "sources", p), t);
    }
  }

  std::set<std::string> dead_refs() {
    std::set<std::string> out;
    for (const std::vector<std::string>& row :
         rows("SELECT src_block, raw_text FROM refs WHERE resolved = 0")) {
      out.insert(row[0] + " " + row[1]);
    }
    return out;
  }

  std::vector<std::string> index_dump() {
    std::vector<std::string> out;
    for (const char* sql : {
             "SELECT id, title, kind, frontmatter, size_bytes, content_hash, "
             "has_unanchored_blocks, parse_error FROM pages ORDER BY id",
             "SELECT id, page_id, parent_id, position, depth, kind, heading_level, content, "
             "src_line FROM blocks ORDER BY id",
             "SELECT src_block, target, kind, raw_text, src_offset, resolved FROM refs "
             "ORDER BY src_block, src_offset",
             "SELECT block_id, key, value FROM properties ORDER BY block_id, key",
             "SELECT block_id, page_id, content, page_title, tags FROM fts ORDER BY block_id",
             "SELECT * FROM block_meta ORDER BY block_id",
             "SELECT * FROM review_history ORDER BY id",
         }) {
      append_lines(out, sql);
    }
    return out;
  }
};

TEST_F(GeneratedWikiRename, NoNewDeadRefsStateKeptAndIndexEqualsRebuild) {
  generate(120);
  review(id(0, 0), VerificationStatus::Approved, "hub ok");
  review(id(0, 1), VerificationStatus::Rejected, "");
  review(id(0, 1), VerificationStatus::Approved, "second look");
  const std::string hub_ids = fmt::format("'{}','{}','{}'", id(0, 0), id(0, 1), id(0, 2));
  const std::vector<std::string> state = block_state(hub_ids);
  const std::set<std::string> dead_before = dead_refs();
  ASSERT_EQ(dead_before.size(), 119u) << "one dead link per linking page";
  const std::string inbound = value(
      "SELECT COUNT(*) FROM refs r JOIN blocks b ON b.id = r.src_block WHERE r.resolved = 1 "
      "AND b.page_id <> 'concepts/Hub.md' AND r.target LIKE '%Hub%'");
  constexpr char kSchema[] = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY 1, 2";
  const std::vector<std::vector<std::string>> schema = rows(kSchema);

  WikiResult<RenamePageResult> renamed = rename("concepts/Hub.md", "pages/archive/Center.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  // The full-text index holds the terms of its rows, and the connection the
  // rename wrote on (the pool's last) has its triggers as they were.
  exec("INSERT INTO fts (fts, rank) VALUES ('integrity-check', 1)");
  EXPECT_EQ(rows(kSchema), schema);
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_temp_master"), "0");
  // Every link of every spelling followed, the hub's own included.
  EXPECT_EQ(renamed->rewritten_refs, static_cast<uint64_t>(std::stoi(inbound)) + 1);
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE target LIKE '%Hub%'"), "0");

  EXPECT_EQ(dead_refs(), dead_before);
  EXPECT_EQ(block_state(hub_ids), state);
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
  const std::vector<std::string> after_rename = index_dump();
  WikiResult<ReindexReport> rebuilt = rebuild_index(index());
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(rebuilt->errors, 0u);
  EXPECT_EQ(index_dump(), after_rename);
}

// The renamed page comes before a linking page in the walk under its new
// name, and both carry one anchor: the linking page holds the id and keeps
// it, its links rewritten in the rename's own transaction. Nothing that
// hung off a block that went may stay behind, the foreign key checks being
// off for the rename.
TEST_F(GeneratedWikiRename, AnAnchorTheNewNameClaimsLeavesNoRowBehind) {
  page("pages/Middle.md",
       "Shared text ^b-shared01\n\n- See [[Zed]] ^b-middle02\n  - under it, [[Zed#Top]]\n\n"
       "Loose [[Zed]] #tag\n\nplain:: value\n");
  page("pages/Zed.md", "# Top ^b-zedtop01\n\nZed's copy ^b-shared01\n\nLoose [[Zed]]\n");
  review("b-shared01", VerificationStatus::Approved, "kept with the id");
  const std::string shared_state = fmt::format("{}", fmt::join(block_state("'b-shared01'"), "\n"));
  ASSERT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-shared01'"), "pages/Middle.md");

  WikiResult<RenamePageResult> renamed = rename("pages/Zed.md", "pages/Alpha.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-shared01'"), "pages/Middle.md");
  EXPECT_EQ(fmt::format("{}", fmt::join(block_state("'b-shared01'"), "\n")), shared_state);
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE target LIKE '%Zed%'"), "0");
  exec("INSERT INTO fts (fts, rank) VALUES ('integrity-check', 1)");
  // A block without an anchor takes a new id at every parse: such blocks
  // are named by their page and line to hold the index against a rebuild.
  const auto dump = [&] {
    constexpr char kNames[] =
        "WITH n(id, name) AS (SELECT id, CASE WHEN id IN ('b-shared01', 'b-middle02', "
        "'b-zedtop01', 'b-93664591') THEN id ELSE page_id || ':' || src_line END FROM blocks) ";
    std::vector<std::string> out;
    for (const char* sql : {
             "SELECT n.name, b.page_id, p.name, b.position, b.depth, b.kind, b.content "
             "FROM blocks b JOIN n ON n.id = b.id LEFT JOIN n p ON p.id = b.parent_id",
             "SELECT n.name, target, kind, raw_text, src_offset, resolved FROM refs "
             "JOIN n ON n.id = src_block",
             "SELECT n.name, key, value FROM properties JOIN n ON n.id = block_id",
             "SELECT n.name, page_id, content, page_title, tags FROM fts JOIN n ON n.id = block_id",
             "SELECT n.name, verification, reviewed_by FROM block_meta JOIN n ON n.id = block_id",
             "SELECT n.name, to_verification, note FROM review_history JOIN n ON n.id = block_id",
             "SELECT (SELECT COUNT(*) FROM refs), (SELECT COUNT(*) FROM properties), "
             "(SELECT COUNT(*) FROM fts), (SELECT COUNT(*) FROM fts_labels), "
             "(SELECT COUNT(*) FROM block_meta), (SELECT COUNT(*) FROM review_history)",
         }) {
      append_lines(out, std::string(kNames) + sql + " ORDER BY 1, 2, 3");
    }
    return out;
  };
  const std::vector<std::string> after_rename = dump();
  WikiResult<ReindexReport> rebuilt = rebuild_index(index());
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(dump(), after_rename);
}

// A rename resolves once, for the pages it changed: every flag must come
// out as the full resolution gives it, through renames that make dead
// links live and live ones dead, on a generated wiki.
class RenameResolution : public PageRename {
 protected:
  // The flags of the references of the given blocks, in order.
  std::vector<std::string> flags(const std::vector<std::string>& blocks) {
    std::vector<std::string> out;
    for (const std::string& block : blocks) {
      out.push_back(
          value("SELECT group_concat(resolved) FROM refs WHERE src_block = '" + block + "'"));
    }
    return out;
  }
};

TEST_F(RenameResolution, EveryFlagAsTheFullResolutionGivesIt) {
  bench::write_synthetic_wiki(root().string(), 300, 11);
  const std::string hub = bench::synthetic_page_id(42);  // sources/Topic 00042.md
  // Links to names the hub takes on the way, written before it has them; a
  // page whose file went without the index knowing, so that its link to the
  // hub is not rewritten; a page left in the index under a name the hub
  // takes, with a title and a block of its own.
  // The links that never name the hub sit in a page of their own, which the
  // renames leave alone.
  write("pages/names.md", "[[Center]] ^b-look0001\n\n[[pages/archive/Deep]] ^b-look0002\n");
  write("pages/stale names.md", "[[Stale Title]] ^b-look0003\n\n((b-deadbeef)) ^b-look0004\n");
  write("pages/gone.md", "[[sources/Topic 00042]] ^b-gone0001\n");
  write("pages/Stale.md", "---\ntitle: Stale Title\n---\n\nleft behind ^b-deadbeef\n");
  ASSERT_TRUE(sync_index(index()).ok());
  fs::remove(path("pages/gone.md"));
  fs::remove(path("pages/Stale.md"));
  ASSERT_EQ(full_resolution_changes(), "");

  const std::vector<std::string> blocks = {"b-look0001", "b-look0002", "b-look0003", "b-look0004",
                                           "b-gone0001"};
  EXPECT_EQ(flags(blocks), std::vector<std::string>({"0", "0", "1", "1", "1"}));
  // A link that names the page is rewritten to follow it on the next step.
  struct Step {
    std::string from, to;
    std::vector<std::string> flags;  // of `blocks`, after the rename
  } steps[] = {
      {hub, "pages/Center.md", {"1", "0", "1", "1", "0"}},
      {"pages/Center.md", "pages/archive/Deep.md", {"1", "1", "1", "1", "0"}},
      {"pages/archive/Deep.md", "pages/Stale.md", {"1", "1", "0", "0", "0"}},
      {"pages/Stale.md", hub, {"1", "1", "0", "0", "1"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.from + " -> " + step.to);
    WikiResult<RenamePageResult> renamed = rename(step.from, step.to);
    ASSERT_TRUE(renamed.ok()) << renamed.error().display();
    EXPECT_GT(renamed->rewritten_refs, 0u);
    EXPECT_EQ(full_resolution_changes(), "");
    EXPECT_EQ(flags(blocks), step.flags);
  }
}

}  // namespace
}  // namespace wiki
