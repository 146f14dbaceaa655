// Block edits through `diduraziv call` change only the block they edit: a
// table, a link or a quote keeps its Markdown, an edit that changes nothing
// writes nothing, a list keeps its spacing, a page its line ends, anchors
// land where they anchor, and a closing fence with an anchor closes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

// One edit through the binary: the page before, the command's arguments,
// the page after.
struct Case {
  const char* name;
  const char* before;
  // For the update table this is the bare op object, which update() wraps. For the property table
  // it is the complete arguments object, passed on as it is.
  const char* op;
  // The whole file, compared byte for byte, so line ends and trailing spaces count.
  const char* after;
};

// The tests share one path, pages/p.md: page() replaces its text, a command edits it and text()
// reads the result. Since each case overwrites the page, the same block ids can be used again from
// case to case.
class BlockEditsKeepPageCall : public testing::CallWiki {
 protected:
  JsonValue json(const std::string& command, const std::string& arguments) const {
    return JsonValue::parse(ok(command, arguments));
  }

  // The page written outside the application; the call's start-up sync
  // indexes it.
  void page(const std::string& text) const { write_outside("pages/p.md", text); }

  std::string text() const { return read_file("pages/p.md"); }

  // Tells a rewrite with identical bytes from no write at all, which comparing text cannot do.
  // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. A failed
  // stat gives -1.
  long long mtime_ns() const {
    struct stat st {};
    if (::stat(file("pages/p.md").c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }

  JsonValue update(const std::string& op) const {
    return json("wiki_update_block", R"({"op":)" + op + "}");
  }
};

// These ops carry no content, so the block's own source has to be kept. Text rebuilt from what a
// block displays would lose a link's address, a table's rows or the marks inside a heading.
TEST_F(BlockEditsKeepPageCall, AnUpdateWithoutContentKeepsTheBlocksMarkdown) {
  // A properties list is the full new set: where status and owner exist and only status is given,
  // owner goes. In a paragraph the anchor ends the last line, so it moves when that line is
  // dropped. Underlined headings exist only for level 1 with "=" and level 2 with "-". Level 3
  // therefore needs "###" marks, which take one line, and "Two" and "lines" are joined.
  const std::vector<Case> cases = {
      {"a table keeps its rows", "| a | b |\n|---|---|\n| 1 | 2 |\n^b-tttttab1\n",
       R"({"block_id":"b-tttttab1","properties":[["owner","me"]]})",
       "| a | b |\n|---|---|\n| 1 | 2 |\n^b-tttttab1\n  - owner:: me\n"},
      {"a link keeps its address", "See [docs](https://example.com/x) now ^b-fffffff1\n",
       R"({"block_id":"b-fffffff1","properties":[["owner","me"]]})",
       "See [docs](https://example.com/x) now ^b-fffffff1\n  - owner:: me\n"},
      {"a quote keeps its lines", "> one\n> two ^b-qqqqqqq1\n\nafter ^b-aaaaaaa1\n",
       R"({"block_id":"b-qqqqqqq1","properties":[["k","v"]]})",
       "> one\n> two ^b-qqqqqqq1\n  - k:: v\n\nafter ^b-aaaaaaa1\n"},
      {"properties replace the block's property lines",
       "Task ^b-ttttttt1\n  - status:: open\n\nnext ^b-nnnnnnn1\n",
       R"({"block_id":"b-ttttttt1","properties":[["status","done"]]})",
       "Task ^b-ttttttt1\n  - status:: done\n\nnext ^b-nnnnnnn1\n"},
      {"a paragraph of property lines is given the new ones, its anchor last",
       "type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n\nnext ^b-nnnnnnn1\n",
       R"({"block_id":"b-Prop0101","properties":[["type","[[Bug]]"],["owner","me"]]})",
       "type:: [[Bug]]\nowner:: me ^b-Prop0101\n\nnext ^b-nnnnnnn1\n"},
      {"property lines after a paragraph's text are replaced, the text kept",
       "See [docs](https://example.com/x)\nstatus:: open\nowner:: me ^b-kkkkkkk1\n",
       R"({"block_id":"b-kkkkkkk1","properties":[["status","done"]]})",
       "See [docs](https://example.com/x)\nstatus:: done ^b-kkkkkkk1\n"},
      {"a heading level changes its marks only", "## See [x](https://x.org) ^b-hhhhhhh1\n",
       R"({"block_id":"b-hhhhhhh1","heading_level":3})",
       "### See [x](https://x.org) ^b-hhhhhhh1\n"},
      {"a setext heading's level 2 swaps its underline's character",
       "Title [x](https://x.org) ^b-sssssss1\n======\n\nnext ^b-nnnnnnn1\n",
       R"({"block_id":"b-sssssss1","heading_level":2})",
       "Title [x](https://x.org) ^b-sssssss1\n------\n\nnext ^b-nnnnnnn1\n"},
      {"a setext heading's level 1 keeps the underline's indentation and length",
       "  Sub *a* ^b-sssssss2\r\n  ---  \r\n", R"({"block_id":"b-sssssss2","heading_level":1})",
       "  Sub *a* ^b-sssssss2\r\n  ===  \r\n"},
      {"a setext heading at level 3 is one line with marks",
       "Two\nlines [x](https://x.org) ^b-sssssss3\n===\ntext ^b-ttttttt1\n",
       R"({"block_id":"b-sssssss3","heading_level":3})",
       "### Two lines [x](https://x.org) ^b-sssssss3\ntext ^b-ttttttt1\n"},
      {"a code language changes the fence's info", "```py\nx = 1\n```\n^b-ccccccc1\n",
       R"({"block_id":"b-ccccccc1","code_lang":"rust"})", "```rust\nx = 1\n```\n^b-ccccccc1\n"},
      {"an image target changes the target only", "![a *b*](old.png) ^b-iiiiiii1\n",
       R"({"block_id":"b-iiiiiii1","media_path":"new.png"})", "![a *b*](new.png) ^b-iiiiiii1\n"},
      {"a new kind wraps the block's own source",
       "See [docs](https://example.com/x) now ^b-fffffff1\n",
       R"({"block_id":"b-fffffff1","kind":"list_item"})",
       "- See [docs](https://example.com/x) now ^b-fffffff1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page(c.before);
    // The reply has to report the edit too. The file check alone would pass with a wrong flag.
    EXPECT_EQ(update(c.op)["changed"], true);
    EXPECT_EQ(text(), c.after);
  }
}

// Here the "key:: value" lines are part of the paragraph itself. Setting a key must edit or extend
// those lines, not add an indented list line below the block as it does for a plain paragraph.
TEST_F(BlockEditsKeepPageCall, SettingAPropertyFoldedIntoAParagraphChangesItsLine) {
  // The anchor has to end the paragraph's last line, whichever that is. Adding owner takes it from
  // the platforms line to the new one, and removing platforms hands it up to type. The last case
  // gives no value at all, which removes the key just as null does.
  const std::vector<Case> cases = {
      {"a key of the paragraph is replaced in place",
       "type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n\nnext ^b-nnnnnnn1\n",
       R"({"blockId":"b-Prop0101","key":"type","value":"[[Bug]]"})",
       "type:: [[Bug]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n\nnext ^b-nnnnnnn1\n"},
      {"the key of the anchor's line keeps the anchor",
       "type:: [[Feature]]\r\nplatforms:: [[All Platforms]] ^b-Prop0101\r\n",
       R"({"blockId":"b-Prop0101","key":"platforms","value":"[[Linux]]"})",
       "type:: [[Feature]]\r\nplatforms:: [[Linux]] ^b-Prop0101\r\n"},
      {"an indented paragraph keeps its indentation",
       "  type:: [[Feature]]\n  platforms:: [[All]] ^b-Prop0101\n",
       R"({"blockId":"b-Prop0101","key":"type","value":"[[Bug]]"})",
       "  type:: [[Bug]]\n  platforms:: [[All]] ^b-Prop0101\n"},
      {"a new key follows the last line and takes the anchor",
       "type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n\nnext ^b-nnnnnnn1\n",
       R"({"blockId":"b-Prop0101","key":"owner","value":"me"})",
       "type:: [[Feature]]\nplatforms:: [[All Platforms]]\nowner:: me ^b-Prop0101\n\nnext "
       "^b-nnnnnnn1\n"},
      {"the text above the property lines stays",
       "See [docs](https://example.com/x)\nstatus:: open ^b-kkkkkkk1\n",
       R"({"blockId":"b-kkkkkkk1","key":"status","value":"done"})",
       "See [docs](https://example.com/x)\nstatus:: done ^b-kkkkkkk1\n"},
      {"a removed last line gives the anchor to the line above",
       "type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n",
       R"({"blockId":"b-Prop0101","key":"platforms"})", "type:: [[Feature]] ^b-Prop0101\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page(c.before);
    ok("wiki_set_property", c.op);
    EXPECT_EQ(text(), c.after);
    // The value is already there: nothing is written.
    const long long stamp = mtime_ns();
    // The same arguments once more. In the removal case the key is already gone, and asking again
    // must be accepted and leave the file alone.
    ok("wiki_set_property", c.op);
    EXPECT_EQ(text(), c.after);
    EXPECT_EQ(mtime_ns(), stamp);
  }
  // The table checks only the file. This part checks what a block read returns: the pairs come in
  // line order, and a replaced key keeps its place in that order.
  page("type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n");
  EXPECT_EQ(json("wiki_get_block", R"({"id":"b-Prop0101"})")["properties"],
            JsonValue::parse(R"([["type","[[Feature]]"],["platforms","[[All Platforms]]"]])"));
  ok("wiki_set_property", R"({"blockId":"b-Prop0101","key":"type","value":"[[Bug]]"})");
  EXPECT_EQ(json("wiki_get_block", R"({"id":"b-Prop0101"})")["properties"],
            JsonValue::parse(R"([["type","[[Bug]]"],["platforms","[[All Platforms]]"]])"));
}

TEST_F(BlockEditsKeepPageCall, TheReviewNoteNeverGoesIntoTheFile) {
  page("claim ^b-ccccccc1\n");
  ok("wiki_set_block_meta", R"({"blockId":"b-ccccccc1","update":{"review_note":"check it"}})");
  // The content edit comes after the note on purpose. It rewrites the block's line, which is the
  // moment when a stored note could slip into the Markdown.
  update(R"({"block_id":"b-ccccccc1","content":"claim two"})");
  EXPECT_EQ(text(), "claim two ^b-ccccccc1\n");
}

TEST_F(BlockEditsKeepPageCall, AnEditThatChangesNothingWritesNothing) {
  // Three sorts of empty edit: an op with nothing but the id, content equal to the present
  // content, and properties equal to the present ones, whether on lines below the block or inside
  // its paragraph. The case with two blank lines between a and b would show an edit that tidies
  // spacing.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"- a ^b-aaaaaaa1\n- b ^b-bbbbbbb1\n  - c ^b-ccccccc1\n", R"({"block_id":"b-aaaaaaa1"})"},
      {"- a ^b-aaaaaaa1\n- b ^b-bbbbbbb1\n  - c ^b-ccccccc1\n",
       R"({"block_id":"b-bbbbbbb1","content":"b"})"},
      {"a ^b-aaaaaaa1\n\n\nb ^b-bbbbbbb1\n", R"({"block_id":"b-aaaaaaa1","content":"a"})"},
      {"$$\nx^2\n$$\n^b-mmmmmmm1\n", R"({"block_id":"b-mmmmmmm1"})"},
      {"Task ^b-ttttttt1\n  - status:: open\n",
       R"({"block_id":"b-ttttttt1","properties":[["status","open"]]})"},
      {"type:: [[Feature]]\nplatforms:: [[All Platforms]] ^b-Prop0101\n",
       R"({"block_id":"b-Prop0101","properties":[["type","[[Feature]]"],)"
       R"(["platforms","[[All Platforms]]"]]})"},
      {"Text\nstatus:: open ^b-kkkkkkk1\n",
       R"({"block_id":"b-kkkkkkk1","properties":[["status","open"]]})"},
  };
  for (const auto& [before, op] : cases) {
    SCOPED_TRACE(op);
    page(before);
    // Taken after the page is set up and before the update, so that only a write by the command
    // can move it.
    const long long stamp = mtime_ns();
    const JsonValue result = update(op);
    EXPECT_EQ(result["changed"], false);
    // No dry run was asked for. committed is false because there was nothing to write.
    EXPECT_EQ(result["committed"], false);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(mtime_ns(), stamp);
  }
}

TEST_F(BlockEditsKeepPageCall, EditsKeepTheSpacingOfTheirPlace) {
  // The two items stand without a blank line between them. Neither changing one nor inserting
  // another may open a gap.
  page("- a ^b-aaaaaaa1\n- b ^b-bbbbbbb1\n");
  update(R"({"block_id":"b-aaaaaaa1","content":"a2"})");
  EXPECT_EQ(text(), "- a2 ^b-aaaaaaa1\n- b ^b-bbbbbbb1\n");

  // The position names a sibling by its id, and the new item lands on the line directly below it.
  const JsonValue inserted =
      json("wiki_write_block",
           R"({"op":{"page":"pages/p.md","position":{"type":"after","id":"b-aaaaaaa1"},)"
           R"("kind":"list_item","content":"new"}})");
  const std::string id = inserted["block_id"];
  EXPECT_EQ(text(), "- a2 ^b-aaaaaaa1\n- new ^" + id + "\n- b ^b-bbbbbbb1\n");

  // A heading made a paragraph would run into the paragraph below it.
  page("# T ^b-hhhhhhh1\ntext ^b-ttttttt1\n");
  // Only the kind is given. The text stays "T", its "# " mark goes, and the blank line in the
  // result is the one change outside the block.
  update(R"({"block_id":"b-hhhhhhh1","kind":"paragraph"})");
  EXPECT_EQ(text(), "T ^b-hhhhhhh1\n\ntext ^b-ttttttt1\n");
}

TEST_F(BlockEditsKeepPageCall, AChildParagraphOfAListItemIsWrittenAsANestedItem) {
  // The child asks to be a paragraph, but under a list item it is written as "- kid". Both blocks
  // carry a source in their meta, which has to be stored for each of them.
  const JsonValue written = json(
      "wiki_write_block",
      R"({"op":{"page":"pages/p.md","position":{"type":"last"},"kind":"list_item","content":"li",)"
      R"("meta":{"source":"llm_generated"},)"
      R"("children":[{"page":"","position":{"type":"last"},"kind":"paragraph","content":"kid",)"
      R"("meta":{"source":"llm_generated"}}]}})");
  const std::string parent = written["block_id"];
  const JsonValue block = json("wiki_get_block", R"({"id":")" + parent + R"("})");
  EXPECT_EQ(block["content"], "li");
  ASSERT_EQ(block["children"].size(), 1u);
  const JsonValue& kid = block["children"][0];
  // The kind read back follows the Markdown that was written, not the kind that was sent.
  EXPECT_EQ(kid["kind"], "list_item");
  EXPECT_EQ(kid["content"], "kid");
  const std::string kid_id = kid["id"];
  EXPECT_EQ(block["meta"]["source"], "llm_generated");
  // The child is read by its own id, which shows that its meta was stored for the child itself.
  // The file text below contains no source for either block.
  EXPECT_EQ(json("wiki_get_block", R"({"id":")" + kid_id + R"("})")["meta"]["source"],
            "llm_generated");
  EXPECT_EQ(text(), "- li ^" + parent + "\n  - kid ^" + kid_id + "\n");
  // The reply shows what was written: the child as a nested item.
  EXPECT_EQ(written["diff"],
            "--- before\n+++ after\n+- li ^" + parent + "\n+  - kid ^" + kid_id + "\n");
}

TEST_F(BlockEditsKeepPageCall, CodeAndTheBlocksAroundItAreAnchoredInOneRun) {
  struct Shape {
    const char* name;
    const char* page;
  };
  // No expected text is given for these layouts. The loop checks a rule instead: one assignment
  // leaves nothing without an anchor, and a second one changes nothing.
  const std::vector<Shape> shapes = {
      {"an item of code alone", "- ```calc\n  1 + 2\n\n  3\n  ```\n- After\n"},
      {"nested under tabs",
       "- Intro\n\t- Sub\n\t\t- ```edn\n\t\t  :macros {}\n\t\t  ```\n\t\t- After\n"},
      {"text after the fence", "- ``` \n  x\n  ```\n  more text\n  - child\n"},
      {"the code already anchored", "- ```py ^b-Code0001\n  x\n  ```\n"},
      {"text right below a closing fence", "```\nx\n```\ntext\n"},
      {"an item's text going on below its code",
       "- Calc mode\n  #+BEGIN\n  ```calc\n  1 + 1\n  ```\n  #+END\n  - child\n"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    page(shape.page);
    const JsonValue added = json("wiki_assign_anchors", R"({"page":"pages/p.md"})");
    // Every shape has something left to anchor, even the one whose code already has its id: the
    // list item around that code has none.
    EXPECT_FALSE(added.empty());
    // A separate command judges the page here, so the assignment is not measured by its own count.
    // The page text is printed on failure because the shapes do not list a result.
    EXPECT_EQ(ok("wiki_unanchored_pages", ""), "[]") << text();
    const std::string once = text();
    EXPECT_EQ(ok("wiki_assign_anchors", R"({"page":"pages/p.md"})"), "[]");
    EXPECT_EQ(text(), once);
  }
  page("- ```calc\n  1 + 2\n  ```\n- After\n");
  const JsonValue added = json("wiki_assign_anchors", R"({"page":"pages/p.md"})");
  // Two list items give three ids, since the code inside the first item is a block of its own.
  ASSERT_EQ(added.size(), 3u);
  // The outer block comes first: the item, then the code inside it, then the next item.
  const std::string item = added[0], code = added[1], after = added[2];
  // Item and code end at the same fence, so their anchors need different places. The code's goes
  // on the opening fence and the item's on an indented line of its own below the closing one.
  EXPECT_EQ(text(),
            "- ```calc ^" + code + "\n  1 + 2\n  ```\n  ^" + item + "\n- After ^" + after + "\n");
  // The content comes without the fences, the anchor and the two spaces that indent it under the
  // item.
  EXPECT_EQ(json("wiki_get_block", R"({"id":")" + code + R"("})")["content"], "1 + 2");
  EXPECT_EQ(json("wiki_get_block", R"({"id":")" + item + R"("})")["kind"], "list_item");
}

TEST_F(BlockEditsKeepPageCall, OneAssignmentAnchorsEveryBlock) {
  // The pipe lines have no delimiter row such as "|---|", so they are not a Markdown table. Their
  // anchor ends the last line as in a paragraph, whereas a real table has it on a line of its own
  // below.
  page("type:: [[Feature]]\nplatforms:: [[All Platforms]]\n\n| a |\n| b |\n\ntext\n");
  const JsonValue added = json("wiki_assign_anchors", R"({"page":"pages/p.md"})");
  ASSERT_EQ(added.size(), 3u);
  const std::string props = added[0], pipes = added[1], plain = added[2];
  EXPECT_EQ(text(), "type:: [[Feature]]\nplatforms:: [[All Platforms]] ^" + props +
                        "\n\n| a |\n| b | ^" + pipes + "\n\ntext ^" + plain + "\n");
  // An empty answer shows that each new anchor is recognized on the next read. One put where it
  // does not count would lead to another id.
  EXPECT_EQ(ok("wiki_assign_anchors", R"({"page":"pages/p.md"})"), "[]");
  EXPECT_EQ(json("wiki_get_block", R"({"id":")" + props + R"("})")["properties"],
            JsonValue::parse(R"([["type","[[Feature]]"],["platforms","[[All Platforms]]"]])"));
}

TEST_F(BlockEditsKeepPageCall, AClosingFenceWithAnAnchorClosesTheBlock) {
  // In standard Markdown only spaces or tabs may follow a closing fence. Read that way, this fence
  // would not close and the code would run on over "after para".
  page("```py\nx=1\n``` ^b-abcdefgh\n\nafter para\n");
  const JsonValue code = json("wiki_get_block", R"({"id":"b-abcdefgh"})");
  EXPECT_EQ(code["kind"], "code");
  EXPECT_EQ(code["content"], "x=1");
  const JsonValue added = json("wiki_assign_anchors", R"({"page":"pages/p.md"})");
  // Exactly one new id: the code counts as anchored already, and the paragraph below it is a block
  // of its own.
  ASSERT_EQ(added.size(), 1u);
  const std::string after = added[0];
  EXPECT_EQ(text(), "```py\nx=1\n``` ^b-abcdefgh\n\nafter para ^" + after + "\n");
  EXPECT_EQ(json("wiki_get_block", R"({"id":")" + after + R"("})")["content"], "after para");
}

TEST_F(BlockEditsKeepPageCall, EditsKeepThePagesLineEnds) {
  page("# T ^b-hhhhhhh1\r\n\r\n- a ^b-aaaaaaa1\r\n- b ^b-bbbbbbb1\r\n");
  update(R"({"block_id":"b-aaaaaaa1","content":"a2"})");
  EXPECT_EQ(text(), "# T ^b-hhhhhhh1\r\n\r\n- a2 ^b-aaaaaaa1\r\n- b ^b-bbbbbbb1\r\n");
  // The content is sent without a line end. The new paragraph, and the blank line that parts it
  // from the list, must take CRLF from the page.
  const JsonValue inserted =
      json("wiki_write_block",
           R"({"op":{"page":"pages/p.md","position":{"type":"last"},"kind":"paragraph",)"
           R"("content":"end"}})");
  const std::string id = inserted["block_id"];
  EXPECT_EQ(text(), "# T ^b-hhhhhhh1\r\n\r\n- a2 ^b-aaaaaaa1\r\n- b ^b-bbbbbbb1\r\n\r\nend ^" + id +
                        "\r\n");
  ok("wiki_set_property", R"({"blockId":"b-hhhhhhh1","key":"k","value":"v"})");
  // Both indentations of the property line are accepted, because the point here is that it ends in
  // CRLF.
  EXPECT_EQ(text().find("\n- k:: v\r\n") != std::string::npos ||
                text().find("\n  - k:: v\r\n") != std::string::npos,
            true)
      << text();
  // With CRLF even a blank line puts a carriage return between two line feeds. Two in a row would
  // mean a blank line that was written with a bare line feed.
  EXPECT_EQ(text().find("\n\n"), std::string::npos);
}

TEST_F(BlockEditsKeepPageCall, RefusalsLeaveTheFile) {
  const std::string before = "- a ^b-aaaaaaa1\n- b ^b-bbbbbbb1\n";
  page(before);
  // One line with a pipe but no delimiter row does not parse as a table, so the result would not
  // be the kind of block that was asked for. The edit is refused before the file changes.
  EXPECT_EQ(fails("wiki_update_block",
                  R"({"op":{"block_id":"b-aaaaaaa1","kind":"table","content":"x | y"}})"),
            "other: the edit would not read back as block b-aaaaaaa1");
  EXPECT_EQ(text(), before);
  EXPECT_EQ(fails("wiki_update_block", R"({"op":{"block_id":"b-zzzzzzz1","content":"x"}})"),
            "block not found: b-zzzzzzz1");
  EXPECT_EQ(text(), before);
  const std::string properties_only = "type:: [[Feature]]\nplatforms:: [[All]] ^b-Prop0101\n";
  page(properties_only);
  // An empty list would remove both property lines. The paragraph has no other text, so nothing
  // would be left to carry the anchor.
  EXPECT_EQ(fails("wiki_update_block", R"({"op":{"block_id":"b-Prop0101","properties":[]}})"),
            "other: the edit would not read back as block b-Prop0101");
  EXPECT_EQ(text(), properties_only);
}

}  // namespace
}  // namespace wiki
