// The page commands in process on a fresh wiki: what each answers, its
// argument and path errors, and the expected-hash guard of the writes.
#include "wiki_commands/page_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/index_fixture.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Hands the page command table to CommandFixture, so run() can find the commands by name. The two
// helpers look at a write from outside the commands: disk() gives the bytes of the file and
// indexed_hash() the row the index holds for it.
class PageCommands : public testing::CommandFixture {
 protected:
  PageCommands() : CommandFixture(page_command_entries()) {}

  // Reads in binary mode, so line endings and invalid bytes come back exactly as written. A file
  // that cannot be opened gives an empty string, not a failure, so a test that cares about absence
  // checks fs::exists instead.
  std::string disk(const std::string& page) const {
    std::ifstream in(path(page), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The page id is pasted into the SQL text, so it must not contain a single quote.
  std::string indexed_hash(const std::string& page) const {
    return value("SELECT content_hash FROM pages WHERE id = '" + page + "'");
  }
};

// One request and its full reply. The braces of the tables below build the arguments: a list of
// pairs that start with a string becomes an object, so {{"page", nullptr}} is a request that has
// the key with the value null.
struct Case {
  const char* command;
  JsonValue arguments;
  std::string shown;
};

// Two groups of refusals share the table. Wrong or absent arguments name the key and the command;
// a well-typed page that is not acceptable as a path answers with "other:" and repeats the path as
// sent.
TEST_F(PageCommands, ArgumentAndPathErrorsChangeNothing) {
  // An absent key and an explicit null get different messages. Among the paths, "C:/x.md" is
  // refused although it would be an ordinary relative name on a POSIX system, and "notes.txt" has
  // its own message because its place is fine and just its extension is wrong.
  const std::vector<Case> cases = {
      {"wiki_get_page", JsonValue::object(),
       "error: invalid args `page` for command `wiki_get_page`: command wiki_get_page missing "
       "required key page"},
      {"wiki_get_page",
       {{"page", nullptr}},
       "error: invalid args `page` for command `wiki_get_page`: invalid type: null, expected a "
       "string"},
      {"wiki_read",
       {{"page", 5}},
       "error: invalid args `page` for command `wiki_read`: invalid type: integer `5`, expected a "
       "string"},
      {"wiki_write",
       {{"page", "a.md"}},
       "error: invalid args `content` for command `wiki_write`: command wiki_write missing "
       "required key content"},
      {"wiki_replace_page",
       {{"content", "x"}},
       "error: invalid args `page` for command `wiki_replace_page`: command wiki_replace_page "
       "missing required key page"},
      {"wiki_write",
       {{"page", "a.md"}, {"content", "x"}, {"expectedHash", 5}},
       "error: invalid args `expectedHash` for command `wiki_write`: invalid type: integer `5`, "
       "expected a string"},
      {"wiki_write",
       {{"page", "../a.md"}, {"content", "x"}},
       "error: other: invalid page path: ../a.md"},
      {"wiki_replace_page",
       {{"page", "/abs.md"}, {"content", "x"}},
       "error: other: invalid page path: /abs.md"},
      {"wiki_get_page",
       {{"page", "notes.txt"}},
       "error: other: page must be a markdown file: notes.txt"},
      {"wiki_read", {{"page", "C:/x.md"}}, "error: other: invalid page path: C:/x.md"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.arguments), c.shown) << c.command << " " << c.arguments.dump();
  }
  // The row with the numeric expectedHash has a good page and content, so a.md would exist here if
  // the write ran before the last argument was decoded.
  EXPECT_FALSE(fs::exists(path("a.md")));
  // This is where "../a.md" would have landed, one folder above the root.
  EXPECT_FALSE(fs::exists(root().parent_path() / "a.md"));
  EXPECT_EQ(run("wiki_list_pages"), "[]");
}

TEST_F(PageCommands, ArgumentErrorsComeBeforeTheEngineIsOpened) {
  // Counts the calls of the opener below, which holds this variable by reference.
  int opens = 0;
  // The index callback fails on each call while the root callback succeeds. A path can therefore
  // still be judged against the root, and a reply about the path shows that the index was not
  // needed for it.
  CommandContext unopenable(
      [&opens]() -> Result<const WikiIndex*, std::string> {
        ++opens;
        return failure(std::string("failed to open wiki index: Io(\"x\")"));
      },
      [this]() -> WikiResult<fs::path> { return root(); });
  // Calls run_command directly, since the fixture's run() would build a context around the index
  // that is already open.
  auto run_on = [&](std::string_view name, JsonValue arguments) {
    return testing::run_command(page_command_entries(), unopenable, name, std::move(arguments));
  };
  EXPECT_EQ(run_on("wiki_write", {{"page", "../a.md"}, {"content", "x"}}),
            "error: other: invalid page path: ../a.md");
  // rfind with position 0 can match just at the start, so a result of 0 means "starts with". The
  // rest of this message is pinned by the table of the test above.
  EXPECT_EQ(run_on("wiki_get_page", JsonValue::object()).rfind("error: invalid args `page`", 0),
            0u);
  // Has to stand before the loop, whose valid requests do reach the opener.
  EXPECT_EQ(opens, 0);
  // One argument object serves the four commands. wiki_list_pages gets keys it has no use for and
  // still gets as far as opening the index, so surplus keys are not an error.
  for (const char* name : {"wiki_list_pages", "wiki_get_page", "wiki_read", "wiki_write"}) {
    EXPECT_EQ(run_on(name, {{"page", "pages/a.md"}, {"content", "x"}}),
              "error: failed to open wiki index: Io(\"x\")")
        << name;
  }
  // Four error replies and four calls: a command asks for the index once, does not retry after the
  // failure, and the next command asks again.
  EXPECT_EQ(opens, 4);
}

TEST_F(PageCommands, WriteThenReadGetAndList) {
  // The folders new and deeper are not there yet, so the write has to create them.
  const std::string page = "pages/new/deeper/a.md";
  // Mixes CRLF with LF and adds a non-ASCII letter and quotes, so that a newline translation or an
  // escaping mistake on the way to disk or back changes the result.
  const std::string content = "# Hello\r\n\nw\u00f6rld \"q\"\n";
  EXPECT_EQ(run("wiki_write", {{"page", page}, {"content", content}}), "null");
  EXPECT_EQ(disk(page), content);
  // The reply is the text as a JSON string, so the expected side is made by dumping the same
  // content.
  EXPECT_EQ(run("wiki_read", {{"page", page}}), JsonValue(content).dump());

  const std::string record = run("wiki_get_page", {{"page", page}});
  // The compared prefix stops just before the value of mtime_ns, which differs from run to run. Up
  // to there it fixes the key order and shows the title taken from the heading, without its
  // carriage return.
  EXPECT_EQ(record.rfind(R"({"id":"pages/new/deeper/a.md","title":"Hello","kind":"page",)"
                         R"("frontmatter":null,"mtime_ns":)",
                         0),
            0u)
      << record;
  const JsonValue parsed = JsonValue::parse(record);
  EXPECT_EQ(parsed["content_hash"], indexed_hash(page));
  EXPECT_EQ(parsed["size_bytes"], content.size());

  // Creates a page that was not there before, so wiki_replace_page does not need an existing one.
  EXPECT_EQ(run("wiki_replace_page", {{"page", "pages/b.md"}, {"content", "# B\n"}}), "null");
  const JsonValue pages = JsonValue::parse(run("wiki_list_pages"));
  ASSERT_EQ(pages.size(), 2u);
  // The page written second comes first, since "pages/b" sorts before "pages/n".
  EXPECT_EQ(pages[0]["id"], "pages/b.md");  // byte order of ids
  // The list holds the same record as wiki_get_page gave, modification time included, so writing
  // b.md must leave the row of the first page alone.
  EXPECT_EQ(pages[1], parsed);
}

TEST_F(PageCommands, ReadAndGetAnswerFromTheFileAsItIsNow) {
  // Puts the file on disk without going through a command, as an outside editor would.
  write("pages/unindexed.md", "on disk only\n");
  // The byte E9 opens a three-byte sequence in UTF-8, but a line feed follows it, so the file is
  // not valid text.
  write("pages/latin1.md", "caf\xe9\n");
  // The record of a page is handed out once the index has taken in its file.
  const JsonValue record = JsonValue::parse(run("wiki_get_page", {{"page", "pages/unindexed.md"}}));
  EXPECT_EQ(record["id"], "pages/unindexed.md");
  EXPECT_EQ(record["content_hash"], indexed_hash("pages/unindexed.md"));
  // Twelve characters and the line feed.
  EXPECT_EQ(record["size_bytes"], 13u);
  // The same absent page is reported in two ways: wiki_get_page says the page was not found, while
  // wiki_read passes on the system's error for the file. The "./" row shows that the message
  // repeats the path as sent, not a normalized one.
  const std::vector<Case> cases = {
      {"wiki_read", {{"page", "pages/unindexed.md"}}, R"("on disk only\n")"},
      {"wiki_get_page", {{"page", "pages/missing.md"}}, "error: page not found: pages/missing.md"},
      {"wiki_read",
       {{"page", "pages/latin1.md"}},
       "error: Failed to read pages/latin1.md: stream did not contain valid UTF-8"},
      {"wiki_read",
       {{"page", "pages/missing.md"}},
       "error: Failed to read pages/missing.md: No such file or directory (os error 2)"},
      {"wiki_read",
       {{"page", "pages/./missing.md"}},
       "error: Failed to read pages/./missing.md: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.arguments), c.shown) << c.command << " " << c.arguments.dump();
  }
}

TEST_F(PageCommands, ExpectedHashGuardsBothWriteCommands) {
  const std::string page = "pages/p.md";
  // Both commands go through the same sequence on one page, so the second round begins with the
  // text the first one left.
  for (const char* command : {"wiki_write", "wiki_replace_page"}) {
    SCOPED_TRACE(command);
    // Sets the page back to a known text without a hash, which the refusals below expect to find
    // unchanged.
    ASSERT_EQ(run(command, {{"page", page}, {"content", "one\n"}}), "null");
    const std::string hash = indexed_hash(page);
    // Stops here if the row is absent, since an empty hash would leave no first character to
    // change below.
    ASSERT_EQ(hash.size(), 64u);
    std::string wrong = hash;
    // Picks a character that differs from the present one and keeps the length: a hash that starts
    // with "3f" becomes "af", one that starts with "a3" becomes "b3".
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // Differs from the hash just in letter case, to show that the comparison is case sensitive. It
    // needs at least one letter in the hash, or it would equal it and be accepted.
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // on_disk is the text of the page after the call, whether it was refused or not.
    struct Guard {
      std::string expected;
      std::string shown;
      std::string on_disk;
    };
    // The order matters. The three refusals must leave "one" in place, so that the fixed hash is
    // still the current one when the last row sends it; that row then writes. White space around a
    // hash is trimmed before the comparison, and the message quotes the trimmed form.
    const std::vector<Guard> guards = {
        {wrong,
         "error: content hash mismatch for pages/p.md: expected " + wrong + ", current " + hash,
         "one\n"},
        {upper,
         "error: content hash mismatch for pages/p.md: expected " + upper + ", current " + hash,
         "one\n"},
        {" \n" + wrong + "\t",
         "error: content hash mismatch for pages/p.md: expected " + wrong + ", current " + hash,
         "one\n"},
        {" \n" + hash + "\t", "null", "two\n"},
    };
    for (const Guard& g : guards) {
      EXPECT_EQ(run(command, {{"page", page}, {"content", "two\n"}, {"expectedHash", g.expected}}),
                g.shown);
      EXPECT_EQ(disk(page), g.on_disk);
    }
    EXPECT_EQ(indexed_hash(page),
              JsonValue::parse(run("wiki_get_page", {{"page", page}}))["content_hash"]);

    // No hash, null, empty or blank: written without a comparison.
    const std::vector<JsonValue> unguarded = {
        {{"page", page}, {"content", "three\n"}},
        {{"page", page}, {"content", "three\n"}, {"expectedHash", nullptr}},
        {{"page", page}, {"content", "three\n"}, {"expectedHash", ""}},
        {{"page", page}, {"content", "three\n"}, {"expectedHash", "   "}},
    };
    // None of these requests carries the current hash, so a reply of null means that no comparison
    // took place. They send the same text, and one look at the disk after the loop is enough.
    for (const JsonValue& arguments : unguarded) {
      EXPECT_EQ(run(command, arguments), "null") << arguments.dump();
    }
    EXPECT_EQ(disk(page), "three\n");
  }
}

TEST_F(PageCommands, GuardSeesOutsideEditsAndMissingPages) {
  const std::string page = "pages/p.md";
  ASSERT_EQ(run("wiki_write", {{"page", page}, {"content", "mine\n"}}), "null");
  const std::string old_hash = indexed_hash(page);
  // The file changes behind the index, whose row still holds old_hash at this point. A guard that
  // trusted the row alone would accept the write below and lose this edit.
  write(page, "changed outside\n");
  const std::string shown =
      run("wiki_write", {{"page", page}, {"content", "overwrite\n"}, {"expectedHash", old_hash}});
  // The guard indexed the outside edit before comparing.
  const std::string outside_hash = indexed_hash(page);
  // The row was read again after the command. If it still held the old hash, the message checked
  // next could not tell the two states apart.
  EXPECT_NE(outside_hash, old_hash);
  EXPECT_EQ(shown, "error: content hash mismatch for pages/p.md: expected " + old_hash +
                       ", current " + outside_hash);
  EXPECT_EQ(disk(page), "changed outside\n");

  // With a hash given, an absent page is an error of its own rather than a mismatch, and no file
  // is made. The same write without a hash would create the page.
  EXPECT_EQ(
      run("wiki_write", {{"page", "pages/none.md"}, {"content", "x"}, {"expectedHash", "abc"}}),
      "error: page not found: pages/none.md");
  EXPECT_FALSE(fs::exists(path("pages/none.md")));
}

}  // namespace
}  // namespace wiki
