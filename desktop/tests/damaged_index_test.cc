// A damaged index database met by the real executable: each kind of damage
// is recognised at the open, the file is kept aside, the wiki answers at
// once with its pages rebuilt from the page files, the rows only the
// database held come back as far as the damaged file reads, and the page
// files stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/call_wiki.h"
#include "support/llm_config_dir.h"
#include "support/serve_process.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/store/engine.h"

namespace wiki::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPageA = "# A ^b-aaaaaaaa\n\nclaim ^b-cccccccc\n";
constexpr const char* kPageB = "# B\n\nsee [[pages/a]]\n";

class DamagedIndex : public CallWiki {
 protected:
  void SetUp() override {
    ok("wiki_write", JsonValue{{"page", "pages/a.md"}, {"content", kPageA}}.dump());
    ok("wiki_write", JsonValue{{"page", "pages/b.md"}, {"content", kPageB}}.dump());
    // Rows that live only in the database: block metadata with its review
    // history and note, an import record, a workflow task.
    ok("wiki_set_block_meta",
       R"({"blockId":"b-cccccccc","update":{"verification":"flagged","reviewed_by":"user",)"
       R"("reviewed_at":100,"review_note":"check"}})");
    std::ofstream(sources_.path() / "notes.md") << "# Notes\n\nsome notes\n";
    Finished ingest = call("wiki_ingest", JsonValue{{"sourcePath", notes().string()}}.dump());
    ASSERT_EQ(ingest.exit_code, 0) << ingest.err;
    checkpoint();
  }

  fs::path notes() const { return sources_.path() / "notes.md"; }
  fs::path db() const { return file(".index/wiki.db"); }

  // Folds the write-ahead log into the file, so the damage below hits
  // the pages every reader sees.
  void checkpoint() const {
    auto conn = open_index_connection(db());
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
  }

  void overwrite(uint64_t offset, const std::string& bytes) const {
    std::fstream f(db(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The first page of table `name`'s tree, before the damage.
  uint64_t root_page_offset(const std::string& name) const {
    auto conn = open_index_connection(db());
    EXPECT_TRUE(conn.ok());
    auto stmt = conn->prepare(
        "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
        "FROM sqlite_schema WHERE name = ?");
    EXPECT_TRUE(stmt.ok() && stmt->bind(1, name).ok());
    auto row = stmt->step();
    EXPECT_TRUE(row.ok() && *row);
    return static_cast<uint64_t>((*stmt->row().int64(0) - 1) * *stmt->row().int64(1));
  }

  // The damaged files kept aside, without the journal files kept with them.
  std::vector<fs::path> kept_files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(file(".index"))) {
      const std::string name = entry.path().filename().string();
      const bool journal = name.ends_with("-wal") || name.ends_with("-shm");
      if (name.rfind("wiki.db.damaged-", 0) == 0 && !journal) out.push_back(entry.path());
    }
    return out;
  }

  // The wiki as it answers after the damage: both pages listed and their
  // blocks found, and the page files untouched.
  void expect_pages_back(const std::string& what) {
    std::vector<std::string> ids;
    for (const JsonValue& page : json("wiki_list_pages")) ids.push_back(page["id"]);
    for (const char* page : {"pages/a.md", "pages/b.md"}) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), page), ids.end()) << what << ": " << page;
    }
    EXPECT_EQ(json("wiki_get_block", R"({"id":"b-cccccccc"})")["id"], "b-cccccccc") << what;
    EXPECT_EQ(read_file("pages/a.md"), kPageA) << what;
    EXPECT_EQ(read_file("pages/b.md"), kPageB) << what;
  }

  // Whether the rows only the database held came back.
  void expect_metadata_back(const std::string& what) {
    EXPECT_EQ(json("wiki_review_history", R"({"blockId":"b-cccccccc"})").size(), 1u) << what;
    EXPECT_EQ(json("wiki_workflow_list").size(), 1u) << what;
    const JsonValue again = json("wiki_import", JsonValue{{"sourcePath", notes().string()}}.dump());
    EXPECT_EQ(again["duplicate"], true) << what;
  }

  JsonValue json(const std::string& command, const std::string& arguments = "") const {
    return JsonValue::parse(ok(command, arguments));
  }

  ScratchDir sources_;
  LlmConfigDir config_;  // no model: the ingest plans with the local fallback
};

// Damage the open recognises: the first command answers with the pages,
// the log says what happened and what was salvaged, the file is kept.
TEST_F(DamagedIndex, EachKindIsSetAsideAndRebuiltAtTheOpen) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const uint64_t size = fs::file_size(db());
  std::mt19937 random(7);
  std::string noise(size, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const Case cases[] = {
      {"random bytes", [&] { overwrite(0, noise); }},
      {"zeroed header", [&] { overwrite(0, std::string(100, '\0')); }},
      {"truncated to half", [&] { fs::resize_file(db(), size / 2); }},
      {"a folder",
       [&] {
         fs::remove(db());
         fs::create_directory(db());
       }},
      {"a damaged schema", [&] { overwrite(100, std::string(400, 'Z')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(file(".index"))) {
      if (entry.path().filename().string().rfind("wiki.db.damaged-", 0) == 0)
        fs::remove_all(entry.path());
    }
    c.damage();

    Finished first = call("wiki_list_pages");
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.err.find("wiki index was damaged"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("salvaged "), std::string::npos) << first.err;
    EXPECT_NE(first.out.find("pages/b.md"), std::string::npos) << first.out;
    EXPECT_EQ(kept_files().size(), 1u);
    // The log names the file kept, and it is there.
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(first.err, kept, std::regex("kept as (\\S+) and rebuilt")))
        << first.err;
    EXPECT_EQ(kept_files(), std::vector<fs::path>{fs::path(kept[1].str())});
    expect_pages_back(c.what);
    checkpoint();
  }
}

// Damage only a later statement meets: that command fails saying so, and
// the next open mends it with every row the damaged file still reads.
TEST_F(DamagedIndex, AMalformedPageFoundLaterIsMendedAtTheNextOpen) {
  overwrite(root_page_offset("blocks"), std::string(512, 'Z'));

  const std::string failed = fails("wiki_get_block", R"({"id":"b-cccccccc"})");
  EXPECT_NE(failed.find("database disk image is malformed; the index is damaged and is rebuilt "
                        "from the page files when the wiki next opens"),
            std::string::npos)
      << failed;

  Finished next = call("wiki_list_pages");
  EXPECT_EQ(next.exit_code, 0) << next.err;
  // The imported page's blocks carry metadata too; the reviewed block's
  // history and note, the import record and the task are one row each.
  EXPECT_TRUE(
      std::regex_search(next.err, std::regex("salvaged [1-9][0-9]* block metadata rows, 1 review "
                                             "history rows, 1 review notes, 1 import records, 1 "
                                             "workflow tasks, [1-9][0-9]* workflow events")))
      << next.err;
  EXPECT_EQ(kept_files().size(), 1u);
  expect_pages_back("malformed");
  expect_metadata_back("malformed");
}

// A serve started on the fixture's wiki, with a client that posts commands.
struct ServeClient {
  explicit ServeClient(const fs::path& root)
      : serve(start_serve(root)), client("127.0.0.1", serve.port) {
    client.set_read_timeout(std::chrono::seconds(60));
  }
  // A command that must answer 200; its JSON.
  JsonValue post(const std::string& command, const std::string& body = "{}") {
    httplib::Result r = client.Post("/ipc/" + command, {{"X-Diduraziv-Token", serve.token}}, body,
                                    "application/json");
    EXPECT_TRUE(r && r->status == 200)
        << command << ": " << (r ? r->body : std::string("no answer"));
    return r ? JsonValue::parse(r->body) : JsonValue();
  }

  ServeProcess serve;
  httplib::Client client;
};

// Serve itself notices the file it opened deleted, replaced by a folder,
// emptied, cut or overwritten in place at the next command: it answers
// from an index rebuilt with the rows its connections still read, and a
// decision made after is in the file the next open reads.
TEST_F(DamagedIndex, AFileGoneWhileServeRunsIsRebuiltBeforeTheNextCommand) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> damage;
    // On b-aaaaaaaa after it, those kept before and the new one; none
    // where what reads of a damaged file depends on the pages it cut.
    std::optional<size_t> decisions;
  };
  std::string noise(100, '\0');
  std::mt19937 random(11);
  for (char& c : noise) c = static_cast<char>(random());
  // In turn on one wiki: an emptied file leaves nothing to salvage.
  const Case cases[] = {
      {"deleted", [](const fs::path& db) { fs::remove(db); }, 1},
      {"a folder",
       [](const fs::path& db) {
         fs::remove(db);
         fs::create_directory(db);
       },
       2},
      {"emptied", [](const fs::path& db) { fs::resize_file(db, 0); }, 1},
      {"random bytes over the header", [&](const fs::path&) { overwrite(0, noise); }, std::nullopt},
      {"cut to half", [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); },
       std::nullopt},
  };
  for (const auto& [what, damage, decisions] : cases) {
    SCOPED_TRACE(what);
    ServeClient serve(root_.path());
    ASSERT_TRUE(serve.serve.process);
    // The damage falls on the pages the file holds, none left in the log.
    checkpoint();
    damage(db());

    const JsonValue pages = serve.post("wiki_list_pages");
    EXPECT_EQ(pages.size(), 3u) << pages.dump();  // with the import's copy
    serve.post("wiki_set_block_meta",
               R"({"blockId":"b-aaaaaaaa","update":{"verification":"approved",)"
               R"("reviewed_by":"user","reviewed_at":200}})");
    EXPECT_EQ(serve.serve.process->stop(), 0);

    expect_pages_back(what);
    const JsonValue history = json("wiki_review_history", R"({"blockId":"b-aaaaaaaa"})");
    if (decisions) {
      EXPECT_EQ(history.size(), *decisions) << history.dump();
    }
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0]["reviewed_at"], 200) << history.dump();
    // A deleted file still reads through the connections that had it open.
    if (what == "deleted" || what == "a folder") expect_metadata_back(what);
  }
}

// Bytes over a page in the middle leave the header as it was: the first
// command that reads the page fails saying so, never answering as done,
// and the next one answers from the rebuilt index, its decision kept.
TEST_F(DamagedIndex, APageDamagedWhileServingFailsTheCommandThatMeetsIt) {
  ServeClient serve(root_.path());
  ASSERT_TRUE(serve.serve.process);
  checkpoint();
  overwrite(root_page_offset("blocks"), std::string(512, 'Z'));

  httplib::Result met =
      serve.client.Post("/ipc/wiki_get_block", {{"X-Diduraziv-Token", serve.serve.token}},
                        R"({"id":"b-cccccccc"})", "application/json");
  ASSERT_TRUE(met);
  EXPECT_NE(met->status, 200);
  EXPECT_NE(met->body.find("the index is damaged"), std::string::npos) << met->body;
  EXPECT_EQ(serve.post("wiki_get_block", R"({"id":"b-cccccccc"})")["id"], "b-cccccccc");
  serve.post("wiki_set_block_meta",
             R"({"blockId":"b-aaaaaaaa","update":{"verification":"approved",)"
             R"("reviewed_by":"user","reviewed_at":200}})");
  EXPECT_EQ(serve.serve.process->stop(), 0);

  expect_pages_back("a damaged page");
  const JsonValue history = json("wiki_review_history", R"({"blockId":"b-aaaaaaaa"})");
  ASSERT_EQ(history.size(), 1u) << history.dump();
  EXPECT_EQ(history[0]["reviewed_at"], 200);
  expect_metadata_back("a damaged page");
}

// Each rebuild closes the connections of the file it replaced: the
// descriptors serve holds stay the same however often it rebuilds.
TEST_F(DamagedIndex, RebuildsWhileServingLeaveNoFilesOpen) {
  ServeClient serve(root_.path());
  ASSERT_TRUE(serve.serve.process);
  const fs::path fds = "/proc/" + std::to_string(serve.serve.process->pid()) + "/fd";
  auto open_files = [&] {
    return std::distance(fs::directory_iterator(fds), fs::directory_iterator());
  };
  auto rebuild = [&] {
    fs::remove(db());
    EXPECT_EQ(serve.post("wiki_list_pages").size(), 3u);
  };
  rebuild();
  const auto after_one = open_files();
  for (int i = 0; i < 10; ++i) rebuild();
  EXPECT_LE(open_files(), after_one + 2);
}

// The keys of `table`'s rows a direct read of `db` still gives, row by row
// through its own tree: what a salvage of that file can give at the least.
// Only rows of anchored blocks: an unanchored block has another id after
// the rebuild, so its rows have no block to go with.
std::set<std::string> readable_keys(const fs::path& db, const char* table, const char* key,
                                    int64_t last_rowid) {
  std::set<std::string> keys;
  auto conn = Connection::open("file:" + db.string() + "?mode=ro");
  EXPECT_TRUE(conn.ok());
  // Past the header's page count, the pages a cut file lacks read as none.
  EXPECT_TRUE(conn->exec("PRAGMA writable_schema = ON").ok());
  auto stmt = conn->prepare(std::string("SELECT CAST(") + key + " AS TEXT) FROM " + table +
                            " WHERE rowid = ? AND (block_id GLOB 'b-[pqrs]*' OR "
                            "block_id = 'b-cccccccc')");
  if (!stmt.ok()) return keys;
  for (int64_t rowid = 1; rowid <= last_rowid; ++rowid) {
    stmt->reset();
    if (!stmt->bind(1, rowid).ok()) continue;
    auto row = stmt->step();
    if (!row.ok() || !*row) continue;
    if (auto text = stmt->row().text(0); text.ok()) keys.insert(*text);
  }
  return keys;
}

// A file cut to half its size: the wiki comes back with its pages, and
// every decision and history row that a direct read of the cut file still
// gives is in the rebuilt index.
TEST_F(DamagedIndex, AHalfCutFileGivesBackEveryRowItStillReads) {
  constexpr int kPages = 4;
  constexpr int kBlocks = 150;  // a page: enough rows to spread every table over many pages
  auto block_id = [](int page, int block) {
    char id[16];
    std::snprintf(id, sizeof id, "b-%c%07d", 'p' + page, block);
    return std::string(id);
  };
  for (int p = 0; p < kPages; ++p) {
    std::string page = "# Page " + std::to_string(p) + "\n\n";
    for (int b = 0; b < kBlocks; ++b) {
      page += "claim " + std::to_string(b) + " of page " + std::to_string(p) + " ^" +
              block_id(p, b) + "\n\n";
    }
    write_outside("concepts/c" + std::to_string(p) + ".md", page);
  }
  // Decisions on the blocks of pages [first, first + 2), history rows
  // numbered from `first_id`.
  auto decide = [&](int first, int first_id) {
    JsonValue backup = {{"version", 1},
                        {"exported_at", 0},
                        {"wiki_root", "x"},
                        {"block_meta", JsonValue::array()},
                        {"review_history", JsonValue::array()},
                        {"raw_imports", JsonValue::array()}};
    for (int p = first; p < first + 2; ++p) {
      for (int b = 0; b < kBlocks; ++b) {
        const std::string id = block_id(p, b);
        backup["block_meta"].push_back({{"block_id", id},
                                        {"source", "llm_generated"},
                                        {"source_doc", "doc.pdf"},
                                        {"source_locator", "p. " + std::to_string(b)},
                                        {"model_id", "m"},
                                        {"confidence", 0.5},
                                        {"verification", "approved"},
                                        {"agent_session_id", nullptr},
                                        {"reviewed_by", "user"},
                                        {"reviewed_at", 100 + b},
                                        {"created_at", 1}});
        backup["review_history"].push_back(
            {{"id", first_id++},
             {"block_id", id},
             {"from_verification", "unreviewed"},
             {"to_verification", "approved"},
             {"reviewed_by", "user"},
             {"reviewed_at", 100 + b},
             {"note", "read against the source, paragraph " + std::to_string(b)},
             {"created_at", 1}});
      }
    }
    write_outside("backup.json", backup.dump());
    ok("wiki_import_metadata", R"({"path":"backup.json"})");
  };
  // The cut takes what was written last: the later decisions, whose
  // history rows come first in their table, so that a walk of it meets
  // the missing pages before the rows it can still read.
  decide(0, 1000 + 2 * kBlocks);
  for (int p = 0; p < 3 * kPages; ++p) {
    std::string page = "# Later " + std::to_string(p) + "\n\n";
    for (int b = 0; b < kBlocks; ++b) {
      page += "a later line " + std::to_string(b) + " of text, " + std::string(200, 'x') + "\n\n";
    }
    write_outside("pages/later" + std::to_string(p) + ".md", page);
  }
  ok("wiki_list_pages");
  decide(2, 1000);
  checkpoint();
  fs::resize_file(db(), fs::file_size(db()) / 2);
  // What the cut file gives read directly, before the open moves it.
  ScratchDir copies;
  const fs::path cut = copies.path() / "cut.db";
  fs::copy_file(db(), cut);
  constexpr int64_t kLastRowid = 4000;  // past every row number written above
  const std::set<std::string> meta = readable_keys(cut, "block_meta", "block_id", kLastRowid);
  const std::set<std::string> history = readable_keys(cut, "review_history", "id", kLastRowid);
  // Rows on both sides of the damage: some lost, some still there.
  ASSERT_FALSE(meta.empty());
  ASSERT_FALSE(history.empty());
  ASSERT_LT(history.size(), size_t{2 * 2 * kBlocks});

  Finished first = call("wiki_list_pages");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.err.find("wiki index was damaged (cut short)"), std::string::npos) << first.err;
  EXPECT_EQ(json("wiki_list_pages").size(), 3u + 4 * kPages);  // with the import's copy
  expect_pages_back("cut to half");

  ok("wiki_export_metadata", R"({"path":"after.json"})");
  const JsonValue after = JsonValue::parse(read_file("after.json"));
  std::set<std::string> meta_after, history_after;
  for (const JsonValue& row : after["block_meta"]) meta_after.insert(row["block_id"]);
  for (const JsonValue& row : after["review_history"]) {
    history_after.insert(std::to_string(row["id"].get<int64_t>()));
  }
  for (const std::string& id : meta) EXPECT_EQ(meta_after.count(id), 1u) << "block_meta " << id;
  for (const std::string& id : history) {
    EXPECT_EQ(history_after.count(id), 1u) << "review_history " << id;
  }
}

}  // namespace
}  // namespace wiki::testing
