// The folder, page-file and index commands in process on a fresh wiki:
// listing order and what a listing leaves out, today's daily page, every
// refusal of a caller's path, the re-index and the metadata backup's round
// trip.
#include "wiki_commands/page_file_commands.h"

#include "wiki_commands/folder_commands.h"
#include "wiki_commands/index_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/records/upsert_outcome.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Joins three command tables, since the tests here mix folder, page-file and index commands in one
// wiki. run_command takes the first entry whose name fits, so the names must not repeat across the
// tables.
std::vector<CommandEntry> table() {
  std::vector<CommandEntry> all = folder_command_entries();
  for (auto entries : {page_file_command_entries(), index_command_entries()}) {
    all.insert(all.end(), entries.begin(), entries.end());
  }
  return all;
}

// Sets TZ for the life of the object; the earlier value comes back after.
class ScopedTimeZone {
 public:
  // Remembers the old value, sets the new one and calls tzset, so that the C library's local time
  // follows the change. TZ belongs to the whole process, so no other thread may use local time
  // meanwhile.
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string before setenv runs, because the pointer from getenv need not stay valid
    // once the environment changes.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    // A variable that was not set is removed again rather than set to an empty text, since an
    // empty TZ selects UTC and not the zone of the system.
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all, which is different from set to an empty text.
  std::optional<std::string> old_;
};

// The date at a fixed offset from UTC, computed without the time zone
// database.
std::string date_at_offset(std::time_t now, int hours) {
  // Moves the clock and then reads it as UTC, so the local date falls out without a zone: 12:00
  // UTC plus 14 hours is 02:00 on the next day.
  const std::time_t shifted = now + hours * 3600;
  std::tm utc{};
  ::gmtime_r(&shifted, &utc);
  // The date takes ten characters and a terminator. strftime returns the length without the
  // terminator, which is what the string constructor needs.
  char text[16];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &utc));
}

// Runs the joined table. The helpers reduce a listing, a file or the backup's tables to plain
// values, so that a test can compare a whole state in one step.
class PageFileCommands : public testing::CommandFixture {
 protected:
  PageFileCommands() : CommandFixture(table()) {}

  std::string disk(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Marks folders with a slash at the end, so one comparison of the vector covers names, order and
  // kind together.
  std::vector<std::string> names(const std::string& listing) const {
    std::vector<std::string> out;
    const JsonValue entries = JsonValue::parse(listing);
    for (size_t i = 0; i < entries.size(); ++i) {
      out.push_back(entries[i]["name"].get<std::string>() +
                    (entries[i]["is_dir"].get<bool>() ? "/" : ""));
    }
    return out;
  }

  // The database-only rows the backup carries.
  std::vector<std::vector<std::string>> backup_rows() const {
    std::vector<std::vector<std::string>> out;
    // A fixed order of tables and a sort key in each query make two results comparable with ==.
    // SELECT * brings in the whole row, so a column lost in a round trip shows up too.
    for (const char* sql :
         {"SELECT * FROM block_meta ORDER BY block_id", "SELECT * FROM review_history ORDER BY id",
          "SELECT * FROM raw_imports ORDER BY raw_path"}) {
      for (auto& row : rows(sql)) out.push_back(std::move(row));
    }
    return out;
  }

  // ASSERT_TRUE leaves just this helper when it fails; the calling test is marked as failed but
  // goes on.
  void index_page(const std::string& rel, const std::string& text) {
    write(rel, text);
    ASSERT_TRUE(upsert_page(index(), path(rel)).ok());
  }
};

TEST_F(PageFileCommands, ListingPutsFoldersFirstThenNamesWithoutAsciiCase) {
  for (const char* folder : {"pages/list/Z", "pages/list/Foo.assets", "pages/list/.index"}) {
    // The .index folder made here lies below pages/list and not at the root, and the expected
    // listing leaves it out there as well.
    fs::create_directories(path(folder));
  }
  // The names probe the order. Without case, "a" is a prefix of "a.md" and comes before "A.md",
  // which comes before "b.md". The last name starts with the byte C3 and so sorts after the ASCII
  // names.
  for (const char* file : {"b.md", "A.md", "a", ".hidden", "f.md", "\xc3\xa9.md"}) {
    write(std::string("pages/list/") + file, "x");
  }
  // The link points to a folder but is expected among the files, without a slash: a listing does
  // not follow links.
  fs::create_directory_symlink(path("pages/list/Z"), path("pages/list/link"));

  // Slashes at both ends of the request are dropped, as the path in the first entry shows.
  const std::string listing = run("wiki_list", {{"path", "/pages/list/"}});
  EXPECT_EQ(names(listing), (std::vector<std::string>{"Foo.assets/", "Z/", ".hidden", "a", "A.md",
                                                      "b.md", "f.md", "link", "\xc3\xa9.md"}));
  EXPECT_EQ(
      listing.rfind(R"([{"name":"Foo.assets","path":"pages/list/Foo.assets","is_dir":true},)", 0),
      0u)
      << listing;

  // Three spellings of the root. Counting two names leaves open what else a fresh wiki holds
  // there, while the 1 also rules out a folder listed twice.
  for (const char* root_path : {"", "/", "//"}) {
    const std::vector<std::string> at_root = names(run("wiki_list", {{"path", root_path}}));
    EXPECT_EQ(std::count(at_root.begin(), at_root.end(), ".index/"), 0) << root_path;
    EXPECT_EQ(std::count(at_root.begin(), at_root.end(), "pages/"), 1) << root_path;
  }
  // A folder that does not exist reads as an empty one, but a file in its place is an error.
  EXPECT_EQ(run("wiki_list", {{"path", "pages/none"}}), "[]");
  EXPECT_EQ(run("wiki_list", {{"path", "pages/list/b.md"}}),
            "error: Not a directory (os error 20)");
}

TEST_F(PageFileCommands, EveryCallersPathIsCheckedAgainstTheRoot) {
  // The outside folder stands beside the root and its name begins with the root's name. A check
  // that compared the two paths as plain text would take "wiki-outside" for something inside
  // "wiki".
  const fs::path outside = root().parent_path() / (root().filename().string() + "-outside");
  fs::create_directories(outside);
  // A path through this link contains no ".." and still ends outside, so it can be refused just by
  // resolving it.
  fs::create_directory_symlink(outside, path("out"));
  // The target does not exist, so fs::exists says false for the link, yet opening it for writing
  // would create m.json outside the wiki.
  fs::create_symlink(outside / "m.json", path("dangling.json"));
  // The length is given because a string made from the literal alone would end at the NUL and hold
  // just "a".
  const std::string nul("a\0b", 3);
  const std::string nul_json("m\0.json", 7);
  struct Case {
    const char* command;
    JsonValue arguments;
    // A std::string and not a pointer, since two of the replies repeat a path with a NUL inside
    // and two others are built from the root at run time.
    std::string shown;
  };
  // Metadata paths have a message for a blank text and one for the extension, separate from the
  // one for a bad place. ".json" counts as having no extension, because std::filesystem takes a
  // leading dot as part of the name. The .index folder is closed to both a relative and an
  // absolute spelling. In a rename either end can be the one refused.
  const std::vector<Case> cases = {
      {"wiki_list", {{"path", "\\pages"}}, "error: invalid wiki path: \\pages"},
      {"wiki_list", {{"path", "C:/x"}}, "error: invalid wiki path: C:/x"},
      {"wiki_list", {{"path", "../x"}}, "error: invalid wiki path: ../x"},
      {"wiki_list", {{"path", "pages/../.."}}, "error: invalid wiki path: pages/../.."},
      {"wiki_list", {{"path", nul}}, "error: invalid wiki path: " + nul},
      {"wiki_list", {{"path", "out"}}, "error: invalid wiki path: out"},
      {"wiki_list", {{"path", ".index"}}, "error: invalid wiki path: .index"},
      {"wiki_list",
       {{"path", 3}},
       "error: invalid args `path` for command `wiki_list`: invalid type: integer `3`, expected "
       "a string"},
      {"wiki_export_metadata", {{"path", "   "}}, "error: metadata path is empty"},
      {"wiki_export_metadata", {{"path", "m.txt"}}, "error: metadata path must be a .json file"},
      {"wiki_export_metadata",
       {{"path", "backups/m"}},
       "error: metadata path must be a .json file"},
      {"wiki_export_metadata", {{"path", ".json"}}, "error: metadata path must be a .json file"},
      {"wiki_export_metadata", {{"path", "../m.json"}}, "error: invalid metadata path: ../m.json"},
      {"wiki_export_metadata", {{"path", "\\m.json"}}, "error: invalid metadata path: \\m.json"},
      {"wiki_export_metadata",
       {{"path", (root() / ".index" / "m.json").string()}},
       "error: invalid metadata path: " + (root() / ".index" / "m.json").string()},
      {"wiki_export_metadata",
       {{"path", ".index/m.json"}},
       "error: invalid metadata path: .index/m.json"},
      {"wiki_export_metadata", {{"path", "C:m.json"}}, "error: invalid metadata path: C:m.json"},
      {"wiki_export_metadata", {{"path", nul_json}}, "error: invalid metadata path: " + nul_json},
      {"wiki_export_metadata",
       {{"path", "out/m.json"}},
       "error: invalid metadata path: out/m.json"},
      {"wiki_export_metadata",
       {{"path", "dangling.json"}},
       "error: invalid metadata path: dangling.json"},
      {"wiki_import_metadata", {{"path", "../m.json"}}, "error: invalid metadata path: ../m.json"},
      {"wiki_import_metadata", JsonValue::object(),
       "error: invalid args `path` for command `wiki_import_metadata`: command "
       "wiki_import_metadata missing required key path"},
      {"wiki_rename_page",
       {{"from", "../a.md"}, {"to", "pages/b.md"}},
       "error: other: invalid page path: ../a.md"},
      {"wiki_rename_page",
       {{"from", "pages/a.md"}, {"to", "pages/b"}},
       "error: other: page must be a markdown file: pages/b"},
      {"wiki_rename_page",
       {{"from", "pages/a.md"}, {"to", "out/b.md"}},
       "error: other: invalid page path: out/b.md"},
      {"wiki_delete_page", {{"page", "/etc/x.md"}}, "error: other: invalid page path: /etc/x.md"},
      {"wiki_delete_page", {{"page", "out/x.md"}}, "error: other: invalid page path: out/x.md"},
  };
  // Makes the source of the renames real, so those refusals come from the target and not from an
  // absent page.
  write("pages/a.md", "a\n");
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.arguments), c.shown) << c.command << " " << c.arguments.dump();
  }
  // Covers both links: a file written through "out" or through dangling.json would be lying in
  // this folder.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(disk("pages/a.md"), "a\n");
  // The folder is beside the root and not below it, so it is removed by hand. The checks above are
  // EXPECTs, which do not end the test, so this line is reached after a mismatch too.
  fs::remove_all(outside);
}

TEST_F(PageFileCommands, DailyPageIsTodaysLocalDateAndNeverRewritten) {
  // Taken before and after the command, because midnight may pass in between; either date is then
  // a right answer.
  const std::time_t before = std::time(nullptr);
  std::string page;
  {
    // POSIX counts the hours of TZ westward, so the minus sign means ahead of UTC. The inner scope
    // puts the zone back before the checks, which do not depend on it.
    ScopedTimeZone zone("XYZ-14");  // fourteen hours east of UTC
    page = JsonValue::parse(run("wiki_new_daily")).get<std::string>();
  }
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(page == "daily/" + date_at_offset(before, 14) + ".md" ||
              page == "daily/" + date_at_offset(after, 14) + ".md")
      << page;
  // "daily/" is six characters long and the date ten, which leaves ".md" behind.
  const std::string date = page.substr(6, 10);
  const std::string text = disk(page);
  // The heading already ends in a block anchor, which is why the row checked next reports no
  // unanchored blocks.
  EXPECT_EQ(text.rfind("# Daily Note: " + date + " ^b-", 0), 0u) << text;
  EXPECT_EQ(value("SELECT has_unanchored_blocks FROM pages WHERE id = '" + page + "'"), "0");

  // The same day again: the page is opened as it is, whatever is asked.
  {
    ScopedTimeZone zone("XYZ-14");
    const std::string again = run("wiki_new_daily", {{"content", "other"}});
    // If midnight passed in the zone since the first call, the reply names a new page and there is
    // nothing to compare. Otherwise the file must be the old text and not "other".
    if (again == JsonValue(page).dump()) {
      EXPECT_EQ(disk(page), text);
    }
  }

  // Twenty-six hours west is another day, made from the content given.
  ScopedTimeZone west("XYZ+12");
  // The zones are 26 hours apart, more than a day, so the dates differ at any moment: at 10:00 UTC
  // on the 2nd it is the 3rd in the east and still the 1st in the west.
  const std::string other_day =
      JsonValue::parse(run("wiki_new_daily", {{"content", ""}})).get<std::string>();
  EXPECT_NE(other_day, page);
  // An empty content is taken as given and does not bring in the default heading. disk() returns
  // the same for an absent file, so the row count below is what shows that the page was made.
  EXPECT_EQ(disk(other_day), "");
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages WHERE id = '" + other_day + "'"), "1");
}

TEST_F(PageFileCommands, ReindexSyncsUnlessAskedToRebuild) {
  write("pages/a.md", "a ^b-aaaaaaaa\n");
  write("pages/b.md", "b ^b-bbbbbbbb\n");
  // The first run finds two files the index does not know, with one block each.
  EXPECT_EQ(
      run("wiki_reindex"),
      R"({"scanned":2,"unchanged":0,"updated":2,"deleted":0,"errors":0,"blocks":2,"refs":0})");
  // A null counts as not asked, so this is a sync. The blocks count covers just the pages taken in
  // by the run, so it is 0 when both are unchanged.
  EXPECT_EQ(
      run("wiki_reindex", {{"full", nullptr}}),
      R"({"scanned":2,"unchanged":2,"updated":0,"deleted":0,"errors":0,"blocks":0,"refs":0})");
  // A rebuild takes in both files again although nothing changed, which gives the numbers of the
  // first run.
  EXPECT_EQ(
      run("wiki_reindex", {{"full", true}}),
      R"({"scanned":2,"unchanged":0,"updated":2,"deleted":0,"errors":0,"blocks":2,"refs":0})");
  EXPECT_EQ(run("wiki_reindex", {{"full", "yes"}}).rfind("error: invalid args `full`", 0), 0u);
}

// Goes through one state in a fixed order: export, empty the tables, import as a dry run, import
// for real. The rows at the end must equal those at the start.
TEST_F(PageFileCommands, MetadataExportImportRoundTrip) {
  // The block has to be in the index, because the import counts rows without their block as
  // skipped. The second block has no metadata, so an exported count of 1 shows that blocks as such
  // are not counted.
  index_page("pages/a.md", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n");
  exec(
      "INSERT INTO block_meta (block_id, source, source_doc, confidence, verification, "
      "created_at) VALUES ('b-aaaaaaaa', 'llm_generated', 'doc.pdf', 0.5, 'approved', 10)");
  exec(
      "INSERT INTO review_history (block_id, from_verification, to_verification, reviewed_at, "
      "note, created_at) VALUES ('b-aaaaaaaa', 'unreviewed', 'approved', 11, 'ok', 11)");
  exec(
      "INSERT INTO raw_imports (raw_path, source_path, content_hash, imported_at) "
      "VALUES ('raw/doc.pdf', '/home/u/doc.pdf', 'abc', 12)");
  const auto rows_before = backup_rows();
  // One row from each table. Without this check two empty results would compare equal at the end
  // and prove nothing.
  ASSERT_EQ(rows_before.size(), 3u);

  // Without a path the export picks its own file in the root and reports the absolute path.
  const JsonValue exported = JsonValue::parse(run("wiki_export_metadata"));
  EXPECT_EQ(exported.dump(), JsonValue({{"path", (root() / "wiki-metadata-backup.json").string()},
                                        {"block_meta", 1},
                                        {"review_history", 1},
                                        {"raw_imports", 1}})
                                 .dump());
  const std::string file = disk("wiki-metadata-backup.json");
  // The file is indented by two spaces with the version first, and it ends at the brace without a
  // line feed.
  EXPECT_EQ(file.rfind("{\n  \"version\": 1,\n", 0), 0u) << file;
  EXPECT_EQ(file.back(), '}');
  // The extension is compared without case, and a relative path is taken from the root and not
  // from the working directory.
  EXPECT_EQ(JsonValue::parse(run("wiki_export_metadata", {{"path", "backups/m.JSON"}}))["path"],
            (root() / "backups/m.JSON").string());

  // Just the metadata rows go; the page and its blocks stay, so the import finds the block it
  // needs.
  exec("DELETE FROM review_history");
  exec("DELETE FROM block_meta");
  exec("DELETE FROM raw_imports");
  // The counts are shared by both imports: a dry run has to predict exactly what the real one
  // reports, and just the two flags before them differ.
  const std::string counts =
      R"("block_meta_input":1,"block_meta_imported":1,"block_meta_skipped_missing_block":0,)"
      R"("review_history_input":1,"review_history_imported":1,)"
      R"("review_history_skipped_missing_block":0,"raw_imports_input":1,"raw_imports_imported":1})";
  EXPECT_EQ(run("wiki_import_metadata",
                {{"path", "wiki-metadata-backup.json"}, {"dryRun", true}, {"replace", true}}),
            R"({"dry_run":true,"replace":true,)" + counts);
  // Has to be checked before the real import, which fills the tables.
  EXPECT_TRUE(backup_rows().empty());
  EXPECT_EQ(run("wiki_import_metadata", {{"path", "wiki-metadata-backup.json"}}),
            R"({"dry_run":false,"replace":false,)" + counts);
  EXPECT_EQ(backup_rows(), rows_before);
}

TEST_F(PageFileCommands, AFileThatFailsToDecodeChangesNothing) {
  index_page("pages/a.md", "a ^b-aaaaaaaa\n");
  // Something for the import to lose. The requests below ask for replace, so a command that
  // cleared the tables before decoding the file would leave this row missing.
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('b-aaaaaaaa', 'user_created', 'flagged', 10)");
  const auto rows_before = backup_rows();
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // The columns are positions in the bytes: in the first file column 78 is the closing brace,
  // where the absent field is noticed; in the third the brace is column 98, the space 99 and the x
  // 100. A byte order mark is not skipped but read as a wrong first character, and bytes that are
  // not UTF-8 are refused without a position.
  const std::vector<Case> cases = {
      {"{\"version\":1,\"exported_at\":0,\"wiki_root\":\"r\",\"block_meta\":[],"
       "\"raw_imports\":[]}",
       "error: missing field `review_history` at line 1 column 78"},
      {"\xef\xbb\xbf{}", "error: expected value at line 1 column 1"},
      {"{\"version\":1,\"exported_at\":0,\"wiki_root\":\"r\",\"block_meta\":[],"
       "\"review_history\":[],\"raw_imports\":[]} x",
       "error: trailing characters at line 1 column 100"},
      {"\xff\xfe", "error: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    write("bad.json", c.bytes);
    EXPECT_EQ(run("wiki_import_metadata", {{"path", "bad.json"}, {"replace", true}}), c.shown);
    EXPECT_EQ(backup_rows(), rows_before);
  }
  // A file that cannot be opened gives the bare system error, without the path.
  EXPECT_EQ(run("wiki_import_metadata", {{"path", "missing.json"}}),
            "error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace wiki
