// The page read and write commands driven through `diduraziv call`, one
// process per call, as a script would drive them.
#include <httplib.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "support/serve_process.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::run_to_end;

class PageCommandsCall : public testing::CallWiki {
 protected:
  // The hash oracle: b3sum over the file as it is on disk.
  std::string b3sum(const std::string& page) const {
    Finished r = run_to_end({"/usr/bin/b3sum", "--no-names", file(page).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  std::string recorded_hash(const std::string& page) const {
    return JsonValue::parse(ok("wiki_get_page", R"({"page":")" + page + R"("})"))["content_hash"];
  }

  void exec_on_index(const std::string& sql) const {
    auto conn = Connection::open((root_.path() / ".index" / "wiki.db").string());
    ASSERT_TRUE(conn.ok()) << conn.error().display();
    auto done = conn->exec(sql);
    ASSERT_TRUE(done.ok()) << done.error().display();
  }

  // As if the page had been read long after its last change, so that its
  // stamp vouches for the file (a real wait would take the clock's slack).
  void age_stamps() const {
    exec_on_index("UPDATE pages SET stat_checked_ns = stat_checked_ns + 3600000000000");
  }

  // Rewrites the file in place with text of the same length and gives it
  // back its modification time, as `touch -d` would: size, mtime and inode
  // say nothing changed; only the change time moved.
  void rewrite_behind_mtime(const std::string& page, const std::string& text) const {
    struct stat before {};
    ASSERT_EQ(::stat(file(page).c_str(), &before), 0);
    ASSERT_EQ(static_cast<size_t>(before.st_size), text.size());
    std::ofstream(file(page), std::ios::binary | std::ios::in | std::ios::out) << text;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file(page).c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file(page).c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }

  bool search_finds(const std::string& words, const std::string& page) const {
    const std::string reply =
        ok("wiki_search_unified", JsonValue{{"query", {{"fts", words}}}}.dump());
    return reply.find("\"" + page + "\"") != std::string::npos;
  }
};

TEST_F(PageCommandsCall, WriteReadGetAndList) {
  EXPECT_EQ(ok("wiki_list_pages"), "[]");
  const std::string page = "pages/new/deeper/a.md";
  const std::string content = "# Hello\r\n\nw\u00f6rld \"q\"\n";
  EXPECT_EQ(ok("wiki_write", JsonValue{{"page", page}, {"content", content}}.dump()), "null");
  EXPECT_EQ(read_file(page), content) << "bytes written unchanged";
  EXPECT_EQ(ok("wiki_read", R"({"page":")" + page + R"("})"), JsonValue(content).dump());

  const std::string record = ok("wiki_get_page", R"({"page":")" + page + R"("})");
  EXPECT_EQ(record.rfind(R"({"id":"pages/new/deeper/a.md","title":"Hello","kind":"page",)"
                         R"("frontmatter":null,"mtime_ns":)",
                         0),
            0u)
      << record;
  const JsonValue parsed = JsonValue::parse(record);
  EXPECT_EQ(parsed["content_hash"], b3sum(page));
  EXPECT_EQ(parsed["size_bytes"], content.size());

  const JsonValue pages = JsonValue::parse(ok("wiki_list_pages"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], parsed);

  // The extension is matched in any case; the file keeps the name given.
  EXPECT_EQ(ok("wiki_write", R"({"page":"pages/Up.MD","content":"x"})"), "null");
  EXPECT_TRUE(fs::exists(file("pages/Up.MD")));
  EXPECT_EQ(recorded_hash("pages/Up.MD"), b3sum("pages/Up.MD"));
}

TEST_F(PageCommandsCall, ExpectedHashGuardsBothWriteCommands) {
  const std::string page = "pages/p.md";
  for (const char* command : {"wiki_write", "wiki_replace_page"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(ok(command, R"({"page":"pages/p.md","content":"one\n"})"), "null");
    const std::string hash = b3sum(page);
    ASSERT_EQ(recorded_hash(page), hash);

    std::string wrong = hash;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(
        fails(command,
              JsonValue{{"page", page}, {"content", "two\n"}, {"expectedHash", wrong}}.dump()),
        "content hash mismatch for pages/p.md: expected " + wrong + ", current " + hash);
    EXPECT_EQ(read_file(page), "one\n");
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(
        fails(command,
              JsonValue{{"page", page}, {"content", "two\n"}, {"expectedHash", upper}}.dump()),
        "content hash mismatch for pages/p.md: expected " + upper + ", current " + hash);
    EXPECT_EQ(read_file(page), "one\n");

    EXPECT_EQ(
        ok(command,
           JsonValue{{"page", page}, {"content", "two\n"}, {"expectedHash", " \n" + hash + "\t"}}
               .dump()),
        "null");
    EXPECT_EQ(read_file(page), "two\n");
    EXPECT_EQ(recorded_hash(page), b3sum(page));

    // No hash, null, empty or blank: written without a comparison.
    for (const char* expected :
         {"", R"(,"expectedHash":null)", R"(,"expectedHash":"")", R"(,"expectedHash":"   ")"}) {
      EXPECT_EQ(
          ok(command, std::string(R"({"page":"pages/p.md","content":"three\n")") + expected + "}"),
          "null")
          << expected;
    }
    EXPECT_EQ(read_file(page), "three\n");
  }
}

TEST_F(PageCommandsCall, GuardSeesOutsideEditsAndMissingPages) {
  const std::string page = "pages/p.md";
  ASSERT_EQ(ok("wiki_write", R"({"page":"pages/p.md","content":"mine\n"})"), "null");
  const std::string old_hash = b3sum(page);
  write_outside(page, "changed outside\n");
  const std::string outside_hash = b3sum(page);
  EXPECT_EQ(
      fails(
          "wiki_write",
          JsonValue{{"page", page}, {"content", "overwrite\n"}, {"expectedHash", old_hash}}.dump()),
      "content hash mismatch for pages/p.md: expected " + old_hash + ", current " + outside_hash);
  EXPECT_EQ(read_file(page), "changed outside\n");
  EXPECT_EQ(recorded_hash(page), outside_hash);

  EXPECT_EQ(fails("wiki_write", R"({"page":"pages/none.md","content":"x","expectedHash":"abc"})"),
            "page not found: pages/none.md");
  EXPECT_FALSE(fs::exists(file("pages/none.md")));
}

TEST_F(PageCommandsCall, EachCallSeesThePagesAsTheyAreOnDisk) {
  write_outside("pages/a.md", "# A\n\none\n");
  write_outside("concepts/b.md", "# B\n");
  // A call that does not need the engine leaves the folder as it is.
  EXPECT_EQ(ok("wiki_root"), JsonValue(root_.path().string()).dump());
  EXPECT_FALSE(fs::exists(root_.path() / ".index"));

  auto ids = [this] {
    std::vector<std::string> out;
    for (const JsonValue& page : JsonValue::parse(ok("wiki_list_pages")))
      out.push_back(page["id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"concepts/b.md", "pages/a.md"}));
  EXPECT_EQ(recorded_hash("pages/a.md"), b3sum("pages/a.md"));

  // Changed, removed and added outside between two calls.
  write_outside("pages/a.md", "# A\n\ntwo\n");
  fs::remove(file("concepts/b.md"));
  write_outside("daily/c.md", "c\n");
  EXPECT_EQ(ids(), (std::vector<std::string>{"daily/c.md", "pages/a.md"}));
  EXPECT_EQ(recorded_hash("pages/a.md"), b3sum("pages/a.md"));
  EXPECT_EQ(fails("wiki_get_page", R"({"page":"concepts/b.md"})"), "page not found: concepts/b.md");
}

TEST_F(PageCommandsCall, ArgumentAndPathErrors) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"wiki_get_page", "{}",
       "invalid args `page` for command `wiki_get_page`: command wiki_get_page missing required "
       "key page"},
      {"wiki_get_page", R"({"page":null})",
       "invalid args `page` for command `wiki_get_page`: invalid type: null, expected a string"},
      {"wiki_read", R"({"page":5})",
       "invalid args `page` for command `wiki_read`: invalid type: integer `5`, expected a "
       "string"},
      {"wiki_write", R"({"page":"a.md"})",
       "invalid args `content` for command `wiki_write`: command wiki_write missing required key "
       "content"},
      {"wiki_replace_page", R"({"content":"x"})",
       "invalid args `page` for command `wiki_replace_page`: command wiki_replace_page missing "
       "required key page"},
      {"wiki_write", R"({"page":"a.md","content":"x","expectedHash":5})",
       "invalid args `expectedHash` for command `wiki_write`: invalid type: integer `5`, "
       "expected a string"},
      {"wiki_write", R"({"page":"../a.md","content":"x"})", "other: invalid page path: ../a.md"},
      {"wiki_write", R"({"page":"/abs.md","content":"x"})", "other: invalid page path: /abs.md"},
      {"wiki_get_page", R"({"page":"notes.txt"})",
       "other: page must be a markdown file: notes.txt"},
      {"wiki_read", R"({"page":"C:/x.md"})", "other: invalid page path: C:/x.md"},
      {"wiki_reed", R"({"page":"a.md"})", "Command wiki_reed not found"},
      {"wiki_Write", R"({"page":"a.md","content":"x"})", "Command wiki_Write not found"},
      {"WIKI_LIST_PAGES", "", "Command WIKI_LIST_PAGES not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fails(c.command, c.arguments), c.message) << c.command << " " << c.arguments;
  }
  EXPECT_FALSE(fs::exists(file("a.md")));
  EXPECT_FALSE(fs::exists(root_.path().parent_path() / "a.md"));
}

TEST_F(PageCommandsCall, ReadAndWriteRefuseLinksOutOfTheRoot) {
  testing::ScratchDir outside;
  std::ofstream(outside.path() / "secret.md") << "secret\n";
  fs::create_directories(file("pages"));
  fs::create_directory_symlink(outside.path(), file("pages/dirlink"));
  fs::create_symlink(outside.path() / "secret.md", file("pages/filelink.md"));
  for (const std::string page :
       {"pages/dirlink/secret.md", "pages/dirlink/new.md", "pages/filelink.md", ".index/wiki.md"}) {
    const std::string refused = "other: invalid page path: " + page;
    EXPECT_EQ(fails("wiki_read", R"({"page":")" + page + R"("})"), refused);
    EXPECT_EQ(fails("wiki_write", R"({"page":")" + page + R"(","content":"mine\n"})"), refused);
  }
  std::ifstream in(outside.path() / "secret.md");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "secret\n");
  EXPECT_FALSE(fs::exists(outside.path() / "new.md"));
  EXPECT_EQ(ok("wiki_list_pages"), "[]");
}

// However its separators are written, a page id names the one page the
// write stored, for every command that takes it.
TEST_F(PageCommandsCall, OnePageIdHowEverItsSeparatorsAreWritten) {
  const std::string spelled = R"(pages\\sub//./b.md)";
  ASSERT_EQ(
      ok("wiki_write", R"({"page":")" + spelled + R"(","content":"# B\n\nbody ^b-Aa11bb22\n"})"),
      "null");
  EXPECT_TRUE(fs::exists(file("pages/sub/b.md")));
  const std::string as_arg = R"({"page":")" + spelled + R"("})";
  EXPECT_EQ(JsonValue::parse(ok("wiki_get_page", as_arg))["id"], "pages/sub/b.md");
  EXPECT_EQ(JsonValue::parse(ok("wiki_read", as_arg)), "# B\n\nbody ^b-Aa11bb22\n");
  const JsonValue outline = JsonValue::parse(ok("wiki_outline", as_arg));
  ASSERT_EQ(outline["children"].size(), 1u);
  EXPECT_EQ(outline["children"][0]["children"][0]["block"]["id"], "b-Aa11bb22");
  EXPECT_EQ(JsonValue::parse(ok("wiki_list_pages")).size(), 1u) << "no second page";
  EXPECT_EQ(ok("wiki_write", R"({"page":"pages\\sub\\b.md","content":"# B2\n","expectedHash":")" +
                                 recorded_hash("pages/sub/b.md") + R"("})"),
            "null");
  EXPECT_EQ(JsonValue::parse(ok("wiki_get_page", as_arg))["title"], "B2");
}

// In a face that stays up, a page file deleted outside the application
// leaves the index at the first command that finds it gone, so the page is
// no longer offered and can be made again.
TEST_F(PageCommandsCall, APageFileDeletedOutsideLeavesTheIndexWhenFoundGone) {
  testing::ServeProcess serve = testing::start_serve(root_.path());
  ASSERT_TRUE(serve.process);
  httplib::Client client("127.0.0.1", serve.port);
  auto send = [&](const std::string& command, const std::string& args) {
    auto r = client.Post(("/ipc/" + command).c_str(), {{"X-Diduraziv-Token", serve.token}}, args,
                         "application/json");
    EXPECT_TRUE(r) << command;
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
  };
  ASSERT_EQ(send("wiki_write", R"({"page":"pages/x.md","content":"# X\n"})").first, 200);
  ASSERT_EQ(JsonValue::parse(send("wiki_list_pages", "{}").second).size(), 1u);
  fs::remove(file("pages/x.md"));
  EXPECT_EQ(
      send("wiki_read", R"({"page":"pages/x.md"})"),
      std::make_pair(
          400,
          std::string(R"x("Failed to read pages/x.md: No such file or directory (os error 2)")x")));
  EXPECT_EQ(send("wiki_list_pages", "{}").second, "[]");
  EXPECT_EQ(send("wiki_get_page", R"({"page":"pages/x.md"})").first, 400);
  EXPECT_EQ(send("wiki_write", R"({"page":"pages/x.md","content":"# X again\n"})").first, 200);
  EXPECT_EQ(JsonValue::parse(send("wiki_get_page", R"({"page":"pages/x.md"})").second)["title"],
            "X again");

  // A block edit that finds its page's file gone does the same.
  ASSERT_EQ(send("wiki_write", R"({"page":"pages/y.md","content":"y ^b-yyyyyyyy\n"})").first, 200);
  fs::remove(file("pages/y.md"));
  EXPECT_EQ(send("wiki_update_block", R"({"op":{"block_id":"b-yyyyyyyy","content":"z"}})").first,
            400);
  EXPECT_EQ(JsonValue::parse(send("wiki_list_pages", "{}").second).size(), 1u);
  EXPECT_FALSE(fs::exists(file("pages/y.md")));
}

// A page file copied whole, or one that gives an anchor twice, is indexed
// like any other: in the list, its links alive, the shared id on the first
// page in walk order; its file stays as it was.
TEST_F(PageCommandsCall, APageThatSharesAnAnchorIsIndexed) {
  const std::string text = "# Alpha ^b-aaaaaaaa\n\nagain ^b-aaaaaaaa\n";
  write_outside("pages/a.md", text);
  write_outside("pages/b.md", text);
  write_outside("pages/links.md", "[[b]] and [[a]] and ((b-aaaaaaaa)) ^b-llllllll\n");
  std::vector<std::string> ids;
  for (const JsonValue& page : JsonValue::parse(ok("wiki_list_pages"))) ids.push_back(page["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"pages/a.md", "pages/b.md", "pages/links.md"}));
  EXPECT_EQ(ok("wiki_dead_refs"), "[]");
  const JsonValue block = JsonValue::parse(ok("wiki_get_block", R"({"id":"b-aaaaaaaa"})"));
  EXPECT_EQ(block["page_id"], "pages/a.md");
  EXPECT_EQ(block["content"], "Alpha");
  const JsonValue outline = JsonValue::parse(ok("wiki_outline", R"({"page":"pages/b.md"})"));
  ASSERT_EQ(outline["children"].size(), 1u);
  EXPECT_EQ(outline["children"][0]["children"].size(), 1u);
  EXPECT_EQ(read_file("pages/b.md"), text);
  EXPECT_EQ(JsonValue::parse(ok("wiki_duplicate_anchors"))[0]["locations"].size(), 4u);
}

TEST_F(PageCommandsCall, AnEditKeepingSizeAndModificationTimeIsSeenByTheNextSync) {
  const std::string page = "pages/p.md";
  write_outside(page, "# P\n\nalpha words here\n");
  ASSERT_EQ(recorded_hash(page), b3sum(page));
  age_stamps();
  rewrite_behind_mtime(page, "# P\n\nomega words here\n");
  EXPECT_TRUE(search_finds("omega", page));
  EXPECT_FALSE(search_finds("alpha", page));
  EXPECT_EQ(recorded_hash(page), b3sum(page));
}

// A stamp that vouches for its file spares the start-up sync the read; a
// re-index someone asks for reads and hashes every file all the same.
TEST_F(PageCommandsCall, ReindexWithoutFullReadsEveryFile) {
  const std::string page = "pages/q.md";
  write_outside(page, "# Q\n\nkept words\n");
  ASSERT_EQ(recorded_hash(page), b3sum(page));
  age_stamps();
  // An index that disagrees with a file whose stamp still matches.
  exec_on_index("UPDATE pages SET content_hash = 'stale' WHERE id = 'pages/q.md'");
  const JsonValue report = JsonValue::parse(ok("wiki_reindex", R"({"full":false})"));
  EXPECT_EQ(report["scanned"], 1u);
  EXPECT_EQ(report["updated"], 1u);
  EXPECT_EQ(report["unchanged"], 0u);
  EXPECT_EQ(recorded_hash(page), b3sum(page));
}

// In a running app the page record handed out before a save carries the
// hash of the file as it is now, so the front end sees an outside edit and
// asks; the guarded write with that hash goes through.
TEST_F(PageCommandsCall, ServeHandsOutTheHashOfTheFileAsItIsNow) {
  const std::string page = "pages/s.md";
  write_outside(page, "# S\n\nfirst text\n");
  testing::ServeProcess serve = testing::start_serve(root_.path());
  ASSERT_TRUE(serve.process);
  httplib::Client client("127.0.0.1", serve.port);
  client.set_read_timeout(std::chrono::seconds(60));
  auto post = [&](const std::string& command, const JsonValue& args) {
    auto r = client.Post(("/ipc/" + command).c_str(), {{"X-Diduraziv-Token", serve.token}},
                         args.dump(), "application/json");
    EXPECT_TRUE(r);
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
  };
  auto hash_served = [&] {
    auto [status, body] = post("wiki_get_page", JsonValue{{"page", page}});
    EXPECT_EQ(status, 200) << body;
    return status == 200 ? std::string(JsonValue::parse(body)["content_hash"]) : "";
  };
  const std::string opened = hash_served();
  ASSERT_EQ(opened, b3sum(page));

  write_outside(page, "# S\n\nchanged by another editor\n");
  const std::string now = hash_served();
  EXPECT_EQ(now, b3sum(page));
  EXPECT_NE(now, opened);

  auto [refused, why] = post(
      "wiki_write", JsonValue{{"page", page}, {"content", "mine\n"}, {"expectedHash", opened}});
  EXPECT_NE(refused, 200);
  EXPECT_NE(why.find("content hash mismatch for pages/s.md"), std::string::npos) << why;
  auto [written, body] =
      post("wiki_write", JsonValue{{"page", page}, {"content", "mine\n"}, {"expectedHash", now}});
  EXPECT_EQ(written, 200) << body;
  EXPECT_EQ(read_file(page), "mine\n");
}

}  // namespace
}  // namespace wiki
