// A damaged index database met by the real executable: each kind of damage
// is recognised at the open, the file is kept aside, the wiki answers at
// once with its pages rebuilt from the page files, the rows only the
// database held come back as far as the damaged file reads, and the page
// files stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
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

// Serve itself notices the file it opened deleted, replaced by a folder or
// emptied at the next command: it answers from an index rebuilt with the rows its connections
// still read, and a decision made after is in the file the next open reads.
TEST_F(DamagedIndex, AFileGoneWhileServeRunsIsRebuiltBeforeTheNextCommand) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> damage;
    size_t decisions;  // on b-aaaaaaaa after it, those kept before and the new one
  };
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
  };
  for (const auto& [what, damage, decisions] : cases) {
    ServeProcess serve = start_serve(root_.path());
    ASSERT_TRUE(serve.process) << what;
    httplib::Client client("127.0.0.1", serve.port);
    client.set_read_timeout(std::chrono::seconds(60));
    auto post = [&](const std::string& command, const std::string& body) {
      httplib::Result r = client.Post("/ipc/" + command, {{"X-Diduraziv-Token", serve.token}}, body,
                                      "application/json");
      EXPECT_TRUE(r && r->status == 200)
          << what << ": " << command << ": " << (r ? r->body : std::string("no answer"));
      return r ? JsonValue::parse(r->body) : JsonValue();
    };
    damage(db());

    const JsonValue pages = post("wiki_list_pages", "{}");
    EXPECT_EQ(pages.size(), 3u) << what << ": " << pages.dump();  // with the import's copy
    post("wiki_set_block_meta",
         R"({"blockId":"b-aaaaaaaa","update":{"verification":"approved","reviewed_by":"user",)"
         R"("reviewed_at":200}})");
    EXPECT_EQ(serve.process->stop(), 0) << what;

    expect_pages_back(what);
    const JsonValue history = json("wiki_review_history", R"({"blockId":"b-aaaaaaaa"})");
    EXPECT_EQ(history.size(), decisions) << what << ": " << history.dump();
    // A deleted file still reads through the connections that had it open.
    if (what != "emptied") expect_metadata_back(what);
  }
}

}  // namespace
}  // namespace wiki::testing
