// The folder, page-file and index commands driven through `diduraziv call`,
// one process per call: what each answers and does to the files, and that
// the metadata backup carries block state out of the index and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// The date fourteen hours east of UTC, without the time zone database.
std::string date_in_14_hours_east() {
  const std::time_t shifted = std::time(nullptr) + 14 * 3600;
  std::tm utc{};
  ::gmtime_r(&shifted, &utc);
  char text[16];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &utc));
}

class PageFileCommandsCall : public testing::CallWiki {
 protected:
  std::string history(const std::string& block_id) const {
    JsonValue entries =
        JsonValue::parse(ok("wiki_review_history", JsonValue{{"blockId", block_id}}.dump()));
    std::string out;
    for (const JsonValue& entry : entries) {
      out += entry["to_verification"].get<std::string>() + ",";
    }
    return out;
  }

  void review(const std::string& block_id, const std::string& verdict) const {
    ASSERT_EQ(ok("wiki_set_block_meta",
                 JsonValue{{"blockId", block_id},
                           {"update", {{"verification", verdict}, {"review_note", "n"}}}}
                     .dump()),
              "null");
  }
};

TEST_F(PageFileCommandsCall, ListAndDailyPage) {
  write_outside("pages/b.md", "b\n");
  write_outside("pages/A.md", "a\n");
  fs::create_directories(file("pages/sub"));
  EXPECT_EQ(ok("wiki_list", R"({"path":"pages"})"),
            R"([{"name":"sub","path":"pages/sub","is_dir":true},)"
            R"({"name":"A.md","path":"pages/A.md","is_dir":false},)"
            R"({"name":"b.md","path":"pages/b.md","is_dir":false}])");
  EXPECT_EQ(fails("wiki_list", R"({"path":"../x"})"), "invalid wiki path: ../x");
  // The index folder is the database's, however the path is written.
  const std::pair<const char*, const char*> into_index[] = {
      {".index", ".index"},
      {"/.index/", ".index"},
      {".index/locks", ".index/locks"},
      {"./.index", "./.index"},
  };
  for (const auto& [path, shown] : into_index) {
    EXPECT_EQ(fails("wiki_list", JsonValue{{"path", path}}.dump()),
              std::string("invalid wiki path: ") + shown);
  }

  // The child takes the time zone from the environment it inherits.
  const char* old = std::getenv("TZ");
  const std::string kept = old ? old : "";
  ::setenv("TZ", "XYZ-14", 1);
  const std::string before = date_in_14_hours_east();
  const std::string page = JsonValue::parse(ok("wiki_new_daily")).get<std::string>();
  const std::string after = date_in_14_hours_east();
  const std::string text = read_file(page);
  const std::string again =
      JsonValue::parse(ok("wiki_new_daily", R"({"content":"x"})")).get<std::string>();
  if (old) {
    ::setenv("TZ", kept.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  EXPECT_TRUE(page == "daily/" + before + ".md" || page == "daily/" + after + ".md") << page;
  EXPECT_EQ(text.rfind("# Daily Note: " + page.substr(6, 10) + " ^b-", 0), 0u) << text;
  if (again == page) {
    EXPECT_EQ(read_file(page), text);
  }
}

TEST_F(PageFileCommandsCall, RenameRewriteAndDelete) {
  write_outside("concepts/Foo.md", "# Foo ^b-aaaaaaaa\n\n![i](Foo.assets/i.png) ^b-bbbbbbbb\n");
  write_outside("concepts/Foo.assets/i.png", "png");
  write_outside("pages/a.md", "[[Foo]] and ((b-bbbbbbbb)) ^b-cccccccc\n");
  review("b-bbbbbbbb", "flagged");
  review("b-bbbbbbbb", "approved");

  EXPECT_EQ(ok("wiki_rename_page", R"({"from":"concepts/Foo.md","to":"pages/Bar.md"})"),
            R"({"from":"concepts/Foo.md","to":"pages/Bar.md","moved_assets":true,)"
            R"("rewritten_refs":1})");
  EXPECT_EQ(read_file("pages/Bar.md"), "# Foo ^b-aaaaaaaa\n\n![i](Bar.assets/i.png) ^b-bbbbbbbb\n");
  EXPECT_TRUE(fs::exists(file("pages/Bar.assets/i.png")));
  EXPECT_EQ(read_file("pages/a.md"), "[[pages/Bar]] and ((b-bbbbbbbb)) ^b-cccccccc\n");
  EXPECT_EQ(history("b-bbbbbbbb"), "approved,flagged,");  // newest first
  EXPECT_EQ(fails("wiki_rename_page", R"({"from":"pages/Bar.md","to":"pages/a.md"})"),
            "other: target page already exists: pages/a.md");

  EXPECT_EQ(ok("wiki_rewrite_ref", R"({"from":"b-bbbbbbbb","to":"b-zzzzzzzz"})"), "1");
  EXPECT_EQ(ok("wiki_rewrite_ref", R"({"from":"pages/Bar.md","to":"concepts/Baz"})"), "1");
  EXPECT_EQ(read_file("pages/a.md"), "[[concepts/Baz]] and ((b-zzzzzzzz)) ^b-cccccccc\n");
  EXPECT_EQ(ok("wiki_rewrite_ref", R"({"from":"nothing","to":"x"})"), "0");
  EXPECT_EQ(fails("wiki_rewrite_ref", R"({"from":"b-zzzzzzzz","to":""})"),
            "other: invalid reference target: ");

  EXPECT_EQ(ok("wiki_delete_page", R"({"page":"pages/Bar.md"})"),
            R"({"page":"pages/Bar.md","deleted_assets":true,"inbound_refs":0})");
  EXPECT_FALSE(fs::exists(file("pages/Bar.md")));
  EXPECT_FALSE(fs::exists(file("pages/Bar.assets")));
}

// What the index counts as a link is what a rename and a rewrite follow: a
// link after an unclosed "[[", and links in code, which the index counts
// too. No link is left dead.
TEST_F(PageFileCommandsCall, RenameAndRewriteFollowEveryLinkTheIndexCounts) {
  write_outside("pages/b.md", "# B\n\nText ^b-bbbbbbbb\n");
  write_outside("pages/a.md",
                "# A\n\nAn unclosed [[ bracket.\n\nSee [[b]] here.\n\n"
                "An unclosed [[ bracket. See [[b]] too.\n\n"
                "```\n[[b]] and ((b-bbbbbbbb))\n```\n\nInline `[[b]]` and `((b-bbbbbbbb))`.\n");
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");

  EXPECT_EQ(ok("wiki_rename_page", R"({"from":"pages/b.md","to":"pages/c.md"})"),
            R"({"from":"pages/b.md","to":"pages/c.md","moved_assets":false,)"
            R"("rewritten_refs":4})");
  EXPECT_EQ(ok("wiki_rewrite_ref", R"({"from":"b-bbbbbbbb","to":"b-zzzzzzzz"})"), "2");
  EXPECT_EQ(read_file("pages/a.md"),
            "# A\n\nAn unclosed [[ bracket.\n\nSee [[pages/c]] here.\n\n"
            "An unclosed [[ bracket. See [[pages/c]] too.\n\n"
            "```\n[[pages/c]] and ((b-zzzzzzzz))\n```\n\n"
            "Inline `[[pages/c]]` and `((b-zzzzzzzz))`.\n");
  // The rewrite leaves the block's own anchor; the block takes the new id.
  write_outside("pages/c.md", "# B\n\nText ^b-zzzzzzzz\n");
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");

  // A page name a link cannot hold is refused before anything moves.
  EXPECT_EQ(fails("wiki_rename_page", R"({"from":"pages/c.md","to":"pages/c[1].md"})"),
            "other: invalid reference target: pages/c[1]");
  EXPECT_TRUE(std::filesystem::exists(file("pages/c.md")));
}

// A heading line inside code is a sample, never the page's title: the page
// keeps the title of its file name, and links to it by that name live.
TEST_F(PageFileCommandsCall, TitleIsNeverTakenFromCode) {
  const std::pair<const char*, const char*> pages[] = {
      {"templates/Daily notes.md", "x\n\n```\n# {{date}}\n```\n"},
      {"templates/Filter.md", "x\n\n~~~\n# Simple filter:\n~~~\n"},
      {"templates/Sum.md", "x\n\n    # Basic arithmetic\n"},
      {"templates/Real.md", "```\n# In code\n```\n\n# Real title\n"},
  };
  for (const auto& [page, text] : pages) write_outside(page, text);
  write_outside("pages/links.md", "[[Daily notes]] [[Filter]] [[Sum]] [[Real title]]\n");
  const std::pair<const char*, const char*> titles[] = {
      {"templates/Daily notes.md", "Daily notes"},
      {"templates/Filter.md", "Filter"},
      {"templates/Sum.md", "Sum"},
      {"templates/Real.md", "Real title"},
  };
  for (const auto& [page, title] : titles) {
    const JsonValue record =
        JsonValue::parse(ok("wiki_get_page", JsonValue{{"page", page}}.dump()));
    EXPECT_EQ(record["title"], title) << page;
  }
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");
}

TEST_F(PageFileCommandsCall, ReindexAndMetadataBackupRoundTrip) {
  write_outside("pages/a.md", "a ^b-aaaaaaaa\n");
  // The start-up sync of the call has indexed the page already.
  EXPECT_EQ(
      ok("wiki_reindex"),
      R"({"scanned":1,"unchanged":1,"updated":0,"deleted":0,"errors":0,"blocks":0,"refs":0})");
  EXPECT_EQ(
      ok("wiki_reindex", R"({"full":true})"),
      R"({"scanned":1,"unchanged":0,"updated":1,"deleted":0,"errors":0,"blocks":1,"refs":0})");
  review("b-aaaaaaaa", "rejected");

  EXPECT_EQ(ok("wiki_export_metadata", R"({"path":"backups/m.json"})"),
            JsonValue(file("backups/m.json").string()).dump().insert(0, R"({"path":)") +
                R"(,"block_meta":1,"review_history":1,"raw_imports":0})");
  write_outside("empty.json", R"({"version":1,"exported_at":0,"wiki_root":"x","block_meta":[],)"
                              R"("review_history":[],"raw_imports":[]})");
  EXPECT_EQ(ok("wiki_import_metadata", R"({"path":"empty.json","replace":true})"),
            R"({"dry_run":false,"replace":true,"block_meta_input":0,"block_meta_imported":0,)"
            R"("block_meta_skipped_missing_block":0,"review_history_input":0,)"
            R"("review_history_imported":0,"review_history_skipped_missing_block":0,)"
            R"("raw_imports_input":0,"raw_imports_imported":0})");
  EXPECT_EQ(history("b-aaaaaaaa"), "");
  EXPECT_EQ(
      ok("wiki_import_metadata", R"({"path":"backups/m.json"})")
          .rfind(
              R"({"dry_run":false,"replace":false,"block_meta_input":1,"block_meta_imported":1,)",
              0),
      0u);
  EXPECT_EQ(history("b-aaaaaaaa"), "rejected,");
}

// An absolute path is taken as it is, its folders made for an export; a
// relative one stays inside the wiki; neither reaches the index folder.
TEST_F(PageFileCommandsCall, MetadataBackupPaths) {
  write_outside("pages/a.md", "a ^b-aaaaaaaa\n");
  review("b-aaaaaaaa", "rejected");
  testing::ScratchDir elsewhere;
  const std::string outside = (elsewhere.path() / "new" / "deeper" / "m.json").string();
  const JsonValue exported =
      JsonValue::parse(ok("wiki_export_metadata", JsonValue{{"path", outside}}.dump()));
  EXPECT_EQ(exported["path"], outside);
  EXPECT_EQ(exported["review_history"], 1u);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(JsonValue::parse(ok(
                "wiki_import_metadata",
                JsonValue{{"path", outside}, {"dryRun", true}}.dump()))["review_history_imported"],
            1u);

  fs::create_directories(file("notes"));
  fs::create_symlink(file(".index"), file("notes/idx"));
  const std::string inside_index = file(".index/m.json").string();
  for (const std::string& path : {std::string(".index/m.json"), std::string("notes/idx/m.json"),
                                  inside_index, std::string("../m.json")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fails("wiki_export_metadata", JsonValue{{"path", path}}.dump()),
              "invalid metadata path: " + path);
    EXPECT_EQ(fails("wiki_import_metadata", JsonValue{{"path", path}}.dump()),
              "invalid metadata path: " + path);
  }
  EXPECT_FALSE(fs::exists(file(".index/m.json")));
}

}  // namespace
}  // namespace wiki
