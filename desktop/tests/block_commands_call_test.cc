// The block, review and anchor commands driven through `diduraziv call`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

// Replies arrive as text. json parses one so that a test can check single fields, while tests of
// the exact reply, key order included, compare the string from ok.
class BlockCommandsCall : public testing::CallWiki {
 protected:
  JsonValue json(const std::string& command, const std::string& arguments = "") const {
    return JsonValue::parse(ok(command, arguments));
  }

  // A page written and indexed through the command channel.
  void indexed_page(const std::string& page, const std::string& text) const {
    // The write command answers null when it succeeds. A fatal assertion leaves only this helper,
    // so after a failed write the calling test still runs on with the failure recorded.
    ASSERT_EQ(ok("wiki_write", JsonValue{{"page", page}, {"content", text}}.dump()), "null");
  }
};

TEST_F(BlockCommandsCall, WriteReadUpdateMoveAndDeleteABlock) {
  // The test writes no page first, so this call has to start the file from nothing. The parent
  // gives its position as an object and the child as an array, which covers both forms.
  const JsonValue written =
      json("wiki_write_block",
           R"({"op":{"page":"pages/new/p.md","position":{"type":"last"},"kind":"list_item",)"
           R"("content":"parent","children":[{"page":"","position":["last"],"kind":"list_item",)"
           R"("content":"child"}]}})");
  EXPECT_EQ(written["committed"], true);
  const std::string parent = written["block_id"];
  const std::string page_text = read_file("pages/new/p.md");
  // rfind with start 0 can only match at index 0, so this is a prefix test. The child's id is not
  // known yet, and the match therefore stops at "b-".
  ASSERT_EQ(page_text.rfind("- parent ^" + parent + "\n  - child ^b-", 0), 0u) << page_text;

  const JsonValue whole = json("wiki_get_block", R"({"id":")" + parent + R"("})");
  ASSERT_EQ(whole["children"].size(), 1u);
  const std::string child = whole["children"][0]["id"];
  EXPECT_EQ(whole["children"][0]["content"], "child");
  // Without the subtree the children key stays in the reply and holds an empty array. The call
  // above leaves the flag out and gets the subtree, so that is the default.
  EXPECT_EQ(
      json("wiki_get_block", R"({"id":")" + parent + R"(","includeSubtree":false})")["children"],
      JsonValue::array());

  // A dry run answers the diff and leaves the file.
  const JsonValue dry = json("wiki_update_block", R"({"op":{"block_id":")" + parent +
                                                      R"(","content":"p2","dry_run":true}})");
  // changed says that the new text differs, committed that it was written. A dry run of a real
  // edit is where the two part.
  EXPECT_EQ(dry["changed"], true);
  EXPECT_EQ(dry["committed"], false);
  EXPECT_EQ(read_file("pages/new/p.md"), page_text);

  // The array form fills fields by position: the id is first, content fourth, null skips the two
  // between, and the tail may be left off. In the diff, "-- parent" is the removal mark followed
  // by the list marker. The child's line is absent because the edit does not touch it.
  EXPECT_EQ(ok("wiki_update_block", R"({"op":[")" + parent + R"(",null,null,"p2"]})"),
            R"({"page":"pages/new/p.md","block_id":")" + parent +
                R"(","diff":"--- before\n+++ after\n-- parent ^)" + parent + R"(\n+- p2 ^)" +
                parent + R"(\n","committed":true,"changed":true})");
  EXPECT_EQ(read_file("pages/new/p.md"), "- p2 ^" + parent + "\n  - child ^" + child + "\n");

  // The child's line goes above its former parent with its two spaces of indentation kept: the
  // line is moved, not reindented. It no longer hangs under the parent, which the delete below
  // depends on.
  const JsonValue moved =
      json("wiki_move_block", R"({"op":{"block_id":")" + child + R"(","position":["first"]}})");
  EXPECT_EQ(moved["committed"], true);
  EXPECT_EQ(read_file("pages/new/p.md"), "  - child ^" + child + "\n- p2 ^" + parent + "\n");

  EXPECT_EQ(json("wiki_delete_block", R"({"op":[")" + child + R"("]})")["committed"], true);
  EXPECT_EQ(read_file("pages/new/p.md"), "- p2 ^" + parent + "\n");
  EXPECT_EQ(fails("wiki_get_block", R"({"id":")" + child + R"("})"), "block not found: " + child);
}

TEST_F(BlockCommandsCall, PropertiesAndReviewDecisions) {
  // The heading is never reviewed in this test. It is the control for the queue, which must go on
  // listing it while the claim changes state.
  indexed_page("pages/r.md", "# Review ^b-hhhhhhhh\n\nclaim ^b-cccccccc\n");
  // Key and value are both trimmed: " status " and " open " end up as "status:: open". The
  // property is written as an indented list line below its block.
  EXPECT_EQ(
      ok("wiki_set_property", R"({"blockId":"b-cccccccc","key":" status ","value":" open "})"),
      "null");
  EXPECT_EQ(read_file("pages/r.md"),
            "# Review ^b-hhhhhhhh\n\nclaim ^b-cccccccc\n  - status:: open\n");
  EXPECT_EQ(json("wiki_get_block", R"({"id":"b-cccccccc"})")["properties"],
            JsonValue::parse(R"([["status","open"]])"));
  // A null value removes the property together with its line, which brings the file back to its
  // first text.
  EXPECT_EQ(ok("wiki_set_property", R"({"blockId":"b-cccccccc","key":"status","value":null})"),
            "null");
  EXPECT_EQ(read_file("pages/r.md"), "# Review ^b-hhhhhhhh\n\nclaim ^b-cccccccc\n");

  // The note is trimmed as well: " check " shows up as "check" in the history below.
  const std::string flag =
      R"({"blockId":"b-cccccccc","update":{"verification":"flagged","reviewed_by":"user",)"
      R"("reviewed_at":100,"review_note":" check "}})";
  EXPECT_EQ(ok("wiki_set_block_meta", flag), "null");
  // This update names no reviewer, and its history entry then shows null instead of carrying
  // "user" over. Clearing the note likewise gives a null note here, while the earlier entry keeps
  // its own.
  EXPECT_EQ(ok("wiki_set_block_meta",
               R"({"blockId":"b-cccccccc","update":{"verification":"approved","reviewed_at":200,)"
               R"("clear_review_note":true}})"),
            "null");
  // Reduces a queue reply to its block ids in reply order, so one comparison catches missing,
  // extra and misplaced blocks.
  auto ids = [&](const std::string& arguments) {
    std::vector<std::string> out;
    for (const JsonValue& block : json("wiki_review_queue", arguments)) out.push_back(block["id"]);
    return out;
  };
  // Without a status the queue holds the unreviewed heading and leaves the approved claim out. A
  // status is matched exactly: "Approved" finds nothing and gives an empty queue, not an error.
  EXPECT_EQ(ids("{}"), std::vector<std::string>{"b-hhhhhhhh"});
  EXPECT_EQ(ids(R"({"status":"approved"})"), std::vector<std::string>{"b-cccccccc"});
  EXPECT_EQ(ids(R"({"status":"unreviewed"})"), std::vector<std::string>{"b-hhhhhhhh"});
  EXPECT_EQ(ids(R"({"status":"Approved"})"), std::vector<std::string>{});

  // Entries come newest first: id 2 is flagged to approved, id 1 is the first decision, whose
  // earlier state is null rather than "unreviewed". created_at cannot be known beforehand, so it
  // is read from a second reply and spliced into the expected text. Everything else, key order
  // included, is compared exactly.
  EXPECT_EQ(ok("wiki_review_history", R"({"blockId":"b-cccccccc"})"),
            R"([{"id":2,"block_id":"b-cccccccc","from_verification":"flagged",)"
            R"("to_verification":"approved","reviewed_by":null,"reviewed_at":200,"note":null,)"
            R"("created_at":)" +
                std::to_string(static_cast<int64_t>(
                    json("wiki_review_history", R"({"blockId":"b-cccccccc"})")[0]["created_at"])) +
                R"(},{"id":1,"block_id":"b-cccccccc","from_verification":null,)"
                R"("to_verification":"flagged","reviewed_by":"user","reviewed_at":100,)"
                R"("note":"check","created_at":)" +
                std::to_string(static_cast<int64_t>(
                    json("wiki_review_history", R"({"blockId":"b-cccccccc"})")[1]["created_at"])) +
                "}]");
  // An id without a block has an empty history. That is a normal answer here, whereas
  // wiki_get_block reports an unknown id as an error.
  EXPECT_EQ(ok("wiki_review_history", R"({"blockId":"b-nobody00"})"), "[]");
  // The note never reaches the file.
  EXPECT_EQ(read_file("pages/r.md"), "# Review ^b-hhhhhhhh\n\nclaim ^b-cccccccc\n");
}

TEST_F(BlockCommandsCall, AnchorsAndTheirRepair) {
  write_outside("pages/a.md", "# A\n\ntext\n");
  const JsonValue added = json("wiki_assign_anchors", R"({"page":"pages/a.md"})");
  ASSERT_EQ(added.size(), 2u);
  // Ids come back in page order, so the first belongs to the heading and the second to the
  // paragraph.
  EXPECT_EQ(read_file("pages/a.md"),
            "# A ^" + std::string(added[0]) + "\n\ntext ^" + std::string(added[1]) + "\n");
  // A second run finds each block anchored, adds nothing and answers an empty list.
  EXPECT_EQ(ok("wiki_assign_anchors", R"({"page":"pages/a.md"})"), "[]");

  // This page has CRLF line ends and a link to its own anchor, and the repair must leave both as
  // they are. The next page carries the same id twice and ends without a newline, which must
  // survive too.
  write_outside("pages/b.md", "x ^b-dddddddd\r\n\r\nsee [[pages/b#^b-dddddddd]]\r\n");
  write_outside("pages/c.md", "y ^b-dddddddd\n\nz ^b-dddddddd");
  // Before it is repaired, c.md is indexed already; the id is b.md's: no
  // row named it, and b.md is walked first.
  EXPECT_EQ(JsonValue::parse(ok("wiki_get_block", R"({"id":"b-dddddddd"})"))["page_id"],
            "pages/b.md");
  EXPECT_EQ(JsonValue::parse(ok("wiki_outline", R"({"page":"pages/c.md"})"))["children"].size(),
            2u);
  EXPECT_EQ(ok("wiki_duplicate_anchors"),
            R"([{"id":"b-dddddddd","locations":[{"page":"pages/b.md","line":1},)"
            R"({"page":"pages/c.md","line":1},{"page":"pages/c.md","line":3}]}])");
  const JsonValue fixed =
      JsonValue::parse(ok("wiki_fix_duplicate_anchor", R"({"anchor":"b-dddddddd"})"));
  EXPECT_EQ(fixed["anchor"], "b-dddddddd");
  // Three blocks share the id. One keeps it and the other two get new ones, hence 2. The keeper is
  // the block in b.md, so the link there still leads to it.
  EXPECT_EQ(fixed["changed"], 2u);
  ASSERT_EQ(fixed["new_ids"].size(), 2u);
  // Three keys in all: the reply holds nothing beyond those checked above.
  EXPECT_EQ(fixed.size(), 3u);
  EXPECT_EQ(read_file("pages/b.md"), "x ^b-dddddddd\r\n\r\nsee [[pages/b#^b-dddddddd]]\r\n");
  // The new ids follow page order, the first for y and the second for z.
  EXPECT_EQ(read_file("pages/c.md"), "y ^" + std::string(fixed["new_ids"][0]) + "\n\nz ^" +
                                         std::string(fixed["new_ids"][1]));
  EXPECT_EQ(ok("wiki_duplicate_anchors"), "[]");
  // The id still exists in b.md, but only once. A single use is no duplicate, so repeating the
  // repair is an error rather than an empty success.
  EXPECT_EQ(fails("wiki_fix_duplicate_anchor", R"({"anchor":"b-dddddddd"})"),
            "other: duplicate anchor not found: b-dddddddd");
}

TEST_F(BlockCommandsCall, BlockWritesThroughALinkOutOfTheRootAreRefused) {
  testing::ScratchDir outside;
  // The parent directory has to exist before the link can be created in it.
  std::filesystem::create_directories(file("pages"));
  // The link lies inside the root and its target outside. The path pages/out/x.md has no ".." in
  // it, so a check of its text alone would let it through.
  std::filesystem::create_directory_symlink(outside.path(), file("pages/out"));
  EXPECT_EQ(
      fails("wiki_write_block", R"({"op":{"page":"pages/out/x.md","position":{"type":"last"},)"
                                R"("kind":"paragraph","content":"x"}})"),
      "other: invalid page path: pages/out/x.md");
  // The error alone would not show that nothing was written before the refusal, so the target
  // directory is checked as well.
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "x.md"));
}

TEST_F(BlockCommandsCall, ArgumentErrorsNameTheKeyTheCommandAndTheCause) {
  indexed_page("pages/p.md", "a ^b-aaaaaaaa\n");
  // Kept for two uses: its hash goes into the mismatch message, and the page is compared with it
  // after the loop.
  const std::string before = read_file("pages/p.md");
  struct Case {
    const char* command;
    const char* arguments;
    // The full message, compared exactly, so any change of wording has to be made here too.
    const char* error;
  };
  // One case below stores only the c_str() pointer of this string, so it must be a named variable
  // that lives as long as the table. A temporary would leave that pointer dangling.
  const std::string mismatch =
      "other: content hash mismatch for pages/p.md: expected 00, current " + content_hash(before);
  // Bad argument shapes give "invalid args" with key and command, later failures a bare message.
  // Ids are taken literally: a leading space or "^" makes another id, which is not found. With
  // both dry_run and block_id wrong, block_id is reported although dry_run stands first in the
  // JSON. heading_level is an unsigned byte, so 255 is its top and 256 is refused. The length in
  // the move message is not the element count: one was given, the text says 2.
  const std::vector<Case> cases = {
      {"wiki_get_block", "{}",
       "invalid args `id` for command `wiki_get_block`: command wiki_get_block missing required "
       "key id"},
      {"wiki_get_block", R"({"id":"b-aaaaaaaa","includeSubtree":1})",
       "invalid args `includeSubtree` for command `wiki_get_block`: invalid type: integer `1`, "
       "expected a boolean"},
      {"wiki_get_block", R"({"id":" b-aaaaaaaa"})", "block not found:  b-aaaaaaaa"},
      {"wiki_write_block", R"({"op":5})",
       "invalid args `op` for command `wiki_write_block`: invalid type: integer `5`, expected "
       "struct WriteBlockOp"},
      {"wiki_write_block", R"({"op":{"page":"pages/p.md","kind":"paragraph","content":"x"}})",
       "invalid args `op` for command `wiki_write_block`: missing field `position`"},
      {"wiki_write_block",
       R"({"op":{"page":"../p.md","position":{"type":"last"},"kind":"paragraph","content":"x"}})",
       "other: invalid page path: ../p.md"},
      {"wiki_write_block",
       R"({"op":{"page":"pages/p.txt","position":["last"],"kind":"paragraph","content":"x"}})",
       "other: page must be a markdown file: pages/p.txt"},
      {"wiki_update_block", R"({"op":[]})",
       "invalid args `op` for command `wiki_update_block`: invalid length 0, expected struct "
       "UpdateBlockOp with 9 elements"},
      {"wiki_update_block", R"({"op":["b-aaaaaaaa",null,null,null,null,null,null,null,false,1]})",
       "invalid args `op` for command `wiki_update_block`: invalid length 10, expected fewer "
       "elements in array"},
      {"wiki_update_block", R"({"op":{"dry_run":1,"block_id":2}})",
       "invalid args `op` for command `wiki_update_block`: invalid type: integer `2`, expected a "
       "string"},
      {"wiki_update_block", R"({"op":{"blockId":"b-aaaaaaaa"}})",
       "invalid args `op` for command `wiki_update_block`: missing field `block_id`"},
      {"wiki_update_block", R"({"op":{"block_id":"b-aaaaaaaa","kind":"Heading"}})",
       "invalid args `op` for command `wiki_update_block`: unknown variant `Heading`, expected one "
       "of `heading`, `paragraph`, `list_item`, `code`, `quote`, `table`, `image`, `math`"},
      {"wiki_update_block", R"({"op":{"block_id":"b-aaaaaaaa","heading_level":256}})",
       "invalid args `op` for command `wiki_update_block`: invalid value: integer `256`, expected "
       "u8"},
      {"wiki_update_block", R"({"op":{"block_id":"b-aaaaaaaa","properties":[["k"]]}})",
       "invalid args `op` for command `wiki_update_block`: invalid length 1, expected a tuple of "
       "size 2"},
      {"wiki_update_block", R"({"op":{"block_id":"b-aaaaaaaa","properties":{}}})",
       "invalid args `op` for command `wiki_update_block`: invalid type: map, expected a sequence"},
      {"wiki_update_block", R"({"op":{"block_id":"b-aaaaaaaa","expected_hash":"00"}})",
       mismatch.c_str()},
      {"wiki_delete_block", R"({"op":{"block_id":"b-aaaaaaaa","include_children":null}})",
       "invalid args `op` for command `wiki_delete_block`: invalid type: null, expected a boolean"},
      {"wiki_delete_block", R"({"op":{"block_id":"b-zzzzzzzz"}})", "block not found: b-zzzzzzzz"},
      {"wiki_move_block", R"({"op":["b-aaaaaaaa"]})",
       "invalid args `op` for command `wiki_move_block`: invalid length 2, expected struct "
       "MoveBlockOp with 5 elements"},
      {"wiki_move_block", R"({"op":{}})",
       "invalid args `op` for command `wiki_move_block`: missing field `block_id`"},
      {"wiki_move_block", R"({"op":{"block_id":"b-aaaaaaaa","position":["before","b-aaaaaaaa"]}})",
       "other: cannot move a block relative to itself or its children"},
      {"wiki_set_property", R"({"blockId":"b-aaaaaaaa","key":" "})",
       "other: property key is required"},
      {"wiki_set_property", R"({"blockId":"b-aaaaaaaa","key":"k","value":"a\nb"})",
       "other: invalid property value for key k"},
      {"wiki_set_property", R"({"blockId":1,"key":"k"})",
       "invalid args `blockId` for command `wiki_set_property`: invalid type: integer `1`, "
       "expected a string"},
      {"wiki_set_property", R"({"blockId":"b-aaaaaaaa"})",
       "invalid args `key` for command `wiki_set_property`: command wiki_set_property missing "
       "required key key"},
      {"wiki_set_block_meta", R"({"blockId":"b-aaaaaaaa"})",
       "invalid args `update` for command `wiki_set_block_meta`: command wiki_set_block_meta "
       "missing required key update"},
      {"wiki_set_block_meta", R"({"blockId":"b-aaaaaaaa","update":{"verification":"ok"}})",
       "invalid args `update` for command `wiki_set_block_meta`: unknown variant `ok`, expected "
       "one of `unreviewed`, `approved`, `rejected`, `flagged`"},
      {"wiki_set_block_meta", R"({"blockId":"b-zzzzzzzz","update":{}})",
       "sqlite error: FOREIGN KEY constraint failed"},
      {"wiki_review_queue", R"({"status":3})",
       "invalid args `status` for command `wiki_review_queue`: invalid type: integer `3`, "
       "expected a string"},
      {"wiki_review_history", "{}",
       "invalid args `blockId` for command `wiki_review_history`: command wiki_review_history "
       "missing required key blockId"},
      {"wiki_assign_anchors", R"({"page":"pages/p.txt"})",
       "other: page must be a markdown file: pages/p.txt"},
      {"wiki_assign_anchors", R"({"page":["pages/p.md"]})",
       "invalid args `page` for command `wiki_assign_anchors`: invalid type: sequence, expected a "
       "string"},
      {"wiki_fix_duplicate_anchor", "{}",
       "invalid args `anchor` for command `wiki_fix_duplicate_anchor`: command "
       "wiki_fix_duplicate_anchor missing required key anchor"},
      {"wiki_fix_duplicate_anchor", R"({"anchor":"^b-aaaaaaaa"})",
       "other: duplicate anchor not found: ^b-aaaaaaaa"},
  };
  // The cases share one page, so each must fail without touching it. An edit that slipped through
  // would also change the current hash that the mismatch case expects.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
    EXPECT_EQ(fails(c.command, c.arguments), c.error);
  }
  // Checked once for the whole table: a refusal has to leave the page byte for byte as it was.
  EXPECT_EQ(read_file("pages/p.md"), before);
  // Two cases name this path, one for a block write and one for anchors. Neither may create the
  // file.
  EXPECT_FALSE(std::filesystem::exists(file("pages/p.txt")));
}

}  // namespace
}  // namespace wiki
