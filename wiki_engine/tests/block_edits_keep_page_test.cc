// Every block edit over one list of pages of every shape: the lines outside
// the edited block come back byte for byte, line ends included, and the
// same edit made a second time writes nothing.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// One page for the tests to run on. The name goes into the failure trace, and the text is written
// to the file as it stands.
struct SamplePage {
  const char* name;
  const char* text;
};

// The tests reach blocks by id, so a new sample needs an anchor of "b-" plus eight letters or
// digits on its blocks, or without_anchors will not strip it. A sample must also use one kind of
// line end throughout, since keeps_lines_outside takes a single "\r\n" to mean that the whole page
// is crlf.
const std::vector<SamplePage>& sample_pages() {
  static const std::vector<SamplePage> pages = {
      {"table and link",
       "| a | b |\n|---|---|\n| 1 | 2 |\n^b-tttttab1\n\nSee [docs](https://example.com/x) now "
       "^b-fffffff1\n"},
      {"quote", "> line one\n> line two ^b-qqqqqqq1\n\nafter ^b-qqqqqqq2\n"},
      {"tight and loose lists",
       "- a ^b-lllllll1\n  - a1 ^b-lllllll2\n- b ^b-lllllll3\n\n# Loose ^b-lllllll4\n\n- c "
       "^b-lllllll5\n\n- d ^b-lllllll6\n"},
      {"tab indentation", "- top ^b-ttttttt1\n\t- tabbed ^b-ttttttt2\n\t- next ^b-ttttttt3\n"},
      {"code with and without anchor line",
       "```py\nx = 1\n```\n^b-ccccccc1\n\n```\nplain\n``` ^b-ccccccc2\n\ntext ^b-ccccccc3\n"},
      {"math", "$$\nE = mc^2\n$$\n^b-mmmmmmm1\n\nnext ^b-mmmmmmm2\n"},
      {"property paragraphs",
       "type:: [[Feature]]\nplatforms:: [[All]] ^b-ppppppp1\n\nTask ^b-ppppppp2\n  - status:: "
       "open\n\nlast ^b-ppppppp3\n"},
      {"text followed by property lines",
       "Intro [x](https://x.org/a)\nkind:: [[Note]]\nstatus:: open ^b-kkkkkkk1\n\nafter "
       "^b-kkkkkkk2\n"},
      {"property lines in a crlf page",
       "type:: [[Feature]]\r\nplatforms:: [[All Platforms]] ^b-Prop0101\r\n\r\nnext "
       "^b-Prop0102\r\n"},
      {"crlf",
       "# Title ^b-rrrrrrr1\r\n\r\nText ^b-rrrrrrr2\r\n\r\n- item ^b-rrrrrrr3\r\n- two "
       "^b-rrrrrrr4\r\n"},
      {"no final line feed", "a ^b-nnnnnnn1\n\n- b ^b-nnnnnnn2\n- c ^b-nnnnnnn3"},
      {"underlined headings",
       "Title [x](https://x.org) ^b-uuuuuuu1\n=====\n\ntext ^b-uuuuuuu2\n\nSub ^b-uuuuuuu3\n---\n"
       "- item ^b-uuuuuuu4\n"},
  };
  return pages;
}

// The lines of a text as they are in the file, "\r" of "\r\n" kept.
std::vector<std::string> raw_lines(const std::string& text) {
  // A line feed at the end of the text adds no empty last line, so "a\n" and "a" both give one
  // line, "a", and an empty text gives none. A test that has to tell these apart must compare the
  // texts themselves.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string::npos ? text.size() : lf;
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// "\r" counts as blank because raw_lines leaves it on the empty lines of a crlf page.
bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// `after` holds every line of `before` outside [first, end) in order and
// byte for byte; what it holds besides lies in one run of lines (the
// edited or inserted block), apart from empty lines around that run.
::testing::AssertionResult keeps_lines_outside(const std::string& before, const std::string& after,
                                               size_t first, size_t end) {
  const std::vector<std::string> old_lines = raw_lines(before);
  const std::vector<std::string> new_lines = raw_lines(after);
  // The common lines are counted from the top, then from the bottom, and what is left between them
  // is the change. Old lines a, b, c against a, x, c give prefix 1 and suffix 1, so the change is
  // [1, 2).
  size_t prefix = 0;
  while (prefix < old_lines.size() && prefix < new_lines.size() &&
         old_lines[prefix] == new_lines[prefix]) {
    ++prefix;
  }
  size_t suffix = 0;
  // Lines already counted in the prefix are left out here. Without that bound, repeated lines
  // could be counted from both ends and changed_end would fall below prefix.
  while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
         old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix]) {
    ++suffix;
  }
  // Old lines [prefix, changed_end) were replaced; none when both meet.
  const size_t changed_end = old_lines.size() - suffix;
  // A pure insertion has changed_end equal to prefix, so it passes anywhere from `first` up to and
  // including `end`. This is what lets a line be added directly below a block's last line.
  const bool inside = prefix >= std::min(first, old_lines.size()) && changed_end <= end;
  // An untouched page needs its own case: the prefix takes every line, the suffix stays 0, and
  // changed_end becomes the page's line count, which lies beyond `end` for a block that is not the
  // last.
  const bool unchanged = prefix == old_lines.size() && new_lines.size() == old_lines.size();
  if (!unchanged && !inside) {
    return ::testing::AssertionFailure()
           << "lines outside [" << first << ", " << end << ") changed:\n"
           << before << "\n---\n"
           << after;
  }
  const bool crlf = before.find("\r\n") != std::string::npos;
  for (const std::string& line : new_lines) {
    // In a crlf page each line must end in "\r", an empty one too, and in a page of plain line
    // feeds none may. The last line is exempt, told apart by its address, because it may have no
    // line end at all.
    if (crlf != (!line.empty() && line.back() == '\r') && &line != &new_lines.back()) {
      return ::testing::AssertionFailure() << "a line end changed:\n" << after;
    }
  }
  return ::testing::AssertionSuccess();
}

// A half-open range [first, end) of indexes from 0 into the result of raw_lines.
struct Span {
  size_t first = 0;
  size_t end = 0;
};

// The block's own lines (up to its first child or the next block), or its
// whole subtree, in a parsed page.
Span span_of(const std::vector<ParsedBlock>& blocks, size_t i, bool subtree, size_t line_count) {
  // src_line counts from 1 and Span from 0. The end starts as the page's line count, which stands
  // when no later block closes the span.
  Span s{blocks[i].src_line - 1, line_count};
  for (size_t k = i + 1; k < blocks.size(); ++k) {
    if (!subtree || blocks[k].depth <= blocks[i].depth) {
      s.end = blocks[k].src_line - 1;
      break;
    }
  }
  return s;
}

// The "key:: value" pairs the lines of `span` hold, a line's anchor cut:
// the block's property lines as the file has them, whether the reader
// gives them to the block or not.
PropertyList property_lines_of(const std::string& text, Span span) {
  PropertyList out;
  const std::vector<std::string> lines = raw_lines(text);
  for (size_t i = span.first; i < std::min(span.end, lines.size()); ++i) {
    // Kept in a local string because `trimmed` is a view that needs its characters to stay alive.
    // The anchor has to go first, or it would be read as part of the value.
    const std::string unanchored = split_block_anchor(lines[i]).first;
    std::string_view trimmed = trim_unicode(unanchored);
    while (trimmed.starts_with("- ")) trimmed = trim_unicode(trimmed.substr(2));
    // List markers are gone by now, so "  - status:: open" counts as the pair status, open. Lines
    // that are not properties are passed over, and pairs stay in file order, which the comparisons
    // in the tests rely on.
    if (auto pairs = parse_property_line(trimmed))
      out.insert(out.end(), pairs->begin(), pairs->end());
  }
  return out;
}

// A paragraph whose anchor ends a "key:: value" line: its properties are
// lines of the paragraph itself.
bool folded_properties(const std::vector<std::string>& lines, Span span, const ParsedBlock& block) {
  if (block.kind != BlockKind::Paragraph) return false;
  for (size_t i = span.first; i < std::min(span.end, lines.size()); ++i) {
    // Only the line with the block's own anchor decides. "platforms:: [[All]] ^b-ppppppp1" gives
    // true and "Task ^b-ppppppp2" false, even though a property line follows the latter. A span
    // without the anchor gives false.
    if (lines[i].find("^" + block.id) == std::string::npos) continue;
    return parse_property_line(trim_unicode(split_block_anchor(lines[i]).first)).has_value();
  }
  return false;
}

class BlockEditsKeepPage : public testing::BlockFixture {
 protected:
  static constexpr const char* kPage = "pages/p.md";

  // Puts the page back to its sample text, so that edits made for an earlier case do not reach the
  // next one. Removing a file that is not there is no error, which covers the first call.
  void load(const SamplePage& sample) {
    fs::remove(path(kPage));
    page(kPage, sample.text);
  }

  // Comparing this stamp before and after a repeated edit is meant to show a rewrite with the same
  // bytes, which comparing the text cannot.
  fs::file_time_type written() const { return fs::last_write_time(path(kPage)); }

  // The block `id` as the page holds it now, and its lines.
  std::pair<ParsedBlock, Span> block_now(const std::string& id, bool subtree) const {
    const std::string now = text(kPage);
    const std::vector<ParsedBlock> blocks = parse_page(now).blocks;
    // The search stops at the last block whether or not its id matches, so an id that is gone
    // yields the last block. A caller that must know the block is still there has to compare the
    // id, as the property test does. The page must hold at least one block.
    size_t i = 0;
    while (i + 1 < blocks.size() && blocks[i].id != id) ++i;
    return {blocks[i], span_of(blocks, i, subtree, raw_lines(now).size())};
  }
};

TEST_F(BlockEditsKeepPage, UpdateChangesOnlyTheBlockAndASecondOneNothing) {
  // One kind of edit. `set` fills the operation from the block as it is now, and edits with
  // applies_to_all_kinds false run only on paragraphs, list items and headings.
  struct Op {
    const char* name;
    std::function<void(UpdateBlockOp&, const ParsedBlock&)> set;
    bool applies_to_all_kinds;
  };
  const std::vector<Op> ops = {
      {"nothing asked", [](UpdateBlockOp&, const ParsedBlock&) {}, true},
      {"its own content", [](UpdateBlockOp& op, const ParsedBlock& b) { op.content = b.content; },
       false},
      {"a property",
       [](UpdateBlockOp& op, const ParsedBlock&) {
         op.properties = PropertyList{{"owner", "me"}};
       },
       true},
      {"new text", [](UpdateBlockOp& op, const ParsedBlock&) { op.content = "edited words"; },
       false},
      {"another heading level",
       [](UpdateBlockOp& op, const ParsedBlock& b) {
         // Picks a level that differs from the present one: 1 becomes 2, 2 becomes 3, and anything
         // deeper becomes 1. A block without a level counts as 1 and so asks for 2.
         const int level = b.heading_level.value_or(1);
         op.heading_level = level == 1 ? 2 : level == 2 ? 3 : 1;
       },
       true},
      {"properties in place of its own",
       [](UpdateBlockOp& op, const ParsedBlock&) {
         op.properties = PropertyList{{"type", "[[Bug]]"}, {"owner", "me"}};
       },
       true},
  };
  for (const SamplePage& sample : sample_pages()) {
    for (const Op& o : ops) {
      // The page is loaded once per kind of edit, not per block, so each block is edited in a page
      // that already carries the edits to the blocks before it. That is why `before`, the block
      // and its span are read afresh for each target.
      load(sample);
      for (const ParsedBlock& target : parse_page(sample.text).blocks) {
        const bool text_kind = target.kind == BlockKind::Paragraph ||
                               target.kind == BlockKind::ListItem ||
                               target.kind == BlockKind::Heading;
        if (!o.applies_to_all_kinds && !text_kind) continue;
        SCOPED_TRACE(std::string(sample.name) + ": " + o.name + " of " + target.id);
        const std::string before = text(kPage);
        // Must be read before the edit: the span is in line numbers of the old text, which is what
        // keeps_lines_outside measures against.
        const auto [block, span] = block_now(target.id, false);
        UpdateBlockOp op;
        op.block_id = target.id;
        o.set(op, block);
        auto first = update_block(index(), op);
        ASSERT_TRUE(first.ok()) << first.error().display();
        EXPECT_TRUE(keeps_lines_outside(before, text(kPage), span.first, span.end));
        if (op.properties) {
          const auto [edited, lines] = block_now(target.id, false);
          // The list given replaces the block's properties and is not merged into them. A block
          // with type and platforms that is given only owner must end with the owner line alone.
          EXPECT_EQ(property_lines_of(text(kPage), lines), *op.properties) << text(kPage);
          // The reader may give a block none of its property lines. In that case only the check on
          // the lines above applies.
          if (!edited.properties.empty()) {
            EXPECT_EQ(edited.properties, *op.properties);
          }
        }
        if (op.heading_level && block.kind == BlockKind::Heading) {
          const auto [edited, lines] = block_now(target.id, false);
          EXPECT_EQ(edited.heading_level, op.heading_level) << text(kPage);
          // A new level must leave the heading's words alone, for headings underlined with "====="
          // or "---" as well.
          EXPECT_EQ(edited.content, block.content);
        }
        const auto stamp = written();
        auto again = update_block(index(), op);
        ASSERT_TRUE(again.ok()) << again.error().display();
        EXPECT_FALSE(again->changed);
        EXPECT_EQ(again->diff, "");
        EXPECT_EQ(written(), stamp);
        const bool relevelled = op.heading_level && block.kind == BlockKind::Heading;
        // What remains are the edits that ask for nothing new: no change at all, the block's own
        // content, and a heading level on a block that is no heading. For these even the first
        // call must leave the page as it was.
        if (std::string(o.name) != "new text" && !op.properties && !relevelled) {
          EXPECT_FALSE(first->changed);
          EXPECT_EQ(text(kPage), before);
        }
      }
    }
  }
}

TEST_F(BlockEditsKeepPage, InsertAddsOneRunOfLines) {
  for (const SamplePage& sample : sample_pages()) {
    for (const ParsedBlock& target : parse_page(sample.text).blocks) {
      SCOPED_TRACE(std::string(sample.name) + ": after " + target.id);
      load(sample);
      const std::string before = text(kPage);
      WriteBlockOp op;
      op.page = kPage;
      // The new block has to fit beside its target: an item next to an item, a paragraph next to
      // anything else.
      op.kind = target.kind == BlockKind::ListItem ? BlockKind::ListItem : BlockKind::Paragraph;
      op.content = "inserted";
      // `parent` is an index into the parsed blocks, while the operation wants an id. The index
      // holds because `before` is the freshly loaded sample.
      if (target.parent) {
        op.parent = parse_page(before).blocks[*target.parent].id;
      }
      op.position = InsertPos::after(target.id);
      auto result = write_block(index(), op);
      ASSERT_TRUE(result.ok()) << result.error().display();
      const std::string after = text(kPage);
      // The old lines, in order and byte for byte, around the new block's.
      std::vector<std::string> kept;
      for (const std::string& line : raw_lines(after)) {
        // The new block is known by its fresh id, so it must put that id on its one line. A second
        // line without it would stay in `kept` and fail the comparison.
        if (line.find(result->block_id) == std::string::npos) kept.push_back(line);
      }
      std::vector<std::string> old_lines = raw_lines(before);
      // Empty lines are dropped on both sides because an insert may add some to set the new block
      // apart.
      std::erase_if(kept, blank);
      std::erase_if(old_lines, blank);
      EXPECT_EQ(kept, old_lines) << after;
      // Over the whole page the range check cannot fail, so this call is here for the line ends:
      // an inserted line must end as the page's other lines do.
      EXPECT_TRUE(keeps_lines_outside(before, after, 0, raw_lines(before).size()));
      // A tight list stays tight: no empty line next to an inserted item
      // whose neighbours had none between them.
      if (op.kind == BlockKind::ListItem && before.find("\n\n") == std::string::npos) {
        // An empty line in a crlf page reads "\n\r\n", so for such a page this check only says
        // that no bare pair of line feeds came in.
        EXPECT_EQ(after.find("\n\n"), std::string::npos) << after;
      }
      const ParsedPage read = parse_page(after);
      EXPECT_TRUE(std::any_of(read.blocks.begin(), read.blocks.end(),
                              [&](const ParsedBlock& b) { return b.id == result->block_id; }));
    }
  }
}

TEST_F(BlockEditsKeepPage, DeleteTakesOnlyTheBlocksLines) {
  for (const SamplePage& sample : sample_pages()) {
    for (bool subtree : {false, true}) {
      for (const ParsedBlock& target : parse_page(sample.text).blocks) {
        SCOPED_TRACE(std::string(sample.name) + ": " + target.id + (subtree ? " and below" : ""));
        load(sample);
        const std::string before = text(kPage);
        // Taken before the delete, while the block can still be found.
        const Span span = block_now(target.id, subtree).second;
        DeleteBlockOp op;
        op.block_id = target.id;
        op.include_children = subtree;
        auto first = delete_block(index(), op);
        ASSERT_TRUE(first.ok()) << first.error().display();
        std::vector<std::string> expected = raw_lines(before);
        // The span runs to the next block, so the empty lines below the deleted block go with it.
        // Without `subtree` the children's lines stay exactly as they were, indentation included.
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(span.first),
                       expected.begin() + static_cast<std::ptrdiff_t>(span.end));
        std::vector<std::string> got = raw_lines(text(kPage));
        // A delete can take every line of the page, and back() on an empty vector is undefined.
        if (!expected.empty() && !got.empty()) {
          // The last line keeps no line end of its own once it is last.
          while (!expected.back().empty() && expected.back().back() == '\r' &&
                 (got.back().empty() || got.back().back() != '\r')) {
            expected.back().pop_back();
          }
        }
        EXPECT_EQ(got, expected);
        const auto stamp = written();
        auto again = delete_block(index(), op);
        ASSERT_FALSE(again.ok());
        // A repeated delete is an error, unlike the other repeated edits, which succeed and report
        // no change. The file must still not be written.
        EXPECT_EQ(again.error().display(), "block not found: " + target.id);
        EXPECT_EQ(written(), stamp);
      }
    }
  }
}

TEST_F(BlockEditsKeepPage, MoveCarriesTheLinesAndAMoveToWhereItIsWritesNothing) {
  for (const SamplePage& sample : sample_pages()) {
    // No parent is set on the operation; only the position at either end is asked for, and the
    // block's children move along with it.
    for (const InsertPos& position : {InsertPos::first(), InsertPos::last()}) {
      for (const ParsedBlock& target : parse_page(sample.text).blocks) {
        SCOPED_TRACE(std::string(sample.name) + ": " + target.id);
        load(sample);
        const std::string before = text(kPage);
        MoveBlockOp op;
        op.block_id = target.id;
        op.position = position;
        op.include_children = true;
        auto first = move_block(index(), op);
        if (!first.ok()) {
          // Refused where the page would no longer read the same: untouched.
          EXPECT_EQ(text(kPage), before) << first.error().display();
          continue;
        }
        std::vector<std::string> old_lines = raw_lines(before);
        std::vector<std::string> new_lines = raw_lines(text(kPage));
        // Both sides are sorted, so this compares which lines exist and not their order.
        // Indentation is not stripped, so a moved line must keep it. "\r" is cut because a move
        // can change which line is last; line ends are checked by the call below.
        for (auto* lines : {&old_lines, &new_lines}) {
          std::erase_if(*lines, blank);
          for (std::string& line : *lines) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
          }
          std::sort(lines->begin(), lines->end());
        }
        EXPECT_EQ(new_lines, old_lines);
        EXPECT_TRUE(keeps_lines_outside(before, text(kPage), 0, raw_lines(before).size()));
        const auto stamp = written();
        auto again = move_block(index(), op);
        ASSERT_TRUE(again.ok()) << again.error().display();
        // After the first move the block is already where the operation asks, so the repeat has to
        // succeed and report no change.
        EXPECT_FALSE(again->changed);
        EXPECT_EQ(written(), stamp);
      }
    }
  }
}

TEST_F(BlockEditsKeepPage, SetPropertyWritesOneLineAndAgainNothing) {
  for (const SamplePage& sample : sample_pages()) {
    for (const ParsedBlock& target : parse_page(sample.text).blocks) {
      load(sample);
      const Span span = block_now(target.id, false).second;
      // Taken once from the sample text and valid for both keys, as the page is loaded again
      // before each.
      const PropertyList had = property_lines_of(sample.text, span);
      // A new key, and a key the block has, which is replaced in place.
      std::vector<Property> sets = {{"owner", "me"}};
      if (!had.empty()) sets.emplace_back(had.front().first, "[[Changed]]");
      for (const auto& [key, value] : sets) {
        SCOPED_TRACE(std::string(sample.name) + ": " + target.id + " " + key);
        load(sample);
        const std::string before = text(kPage);
        ASSERT_TRUE(set_property(index(), target.id, key, value).ok());
        const std::string after = text(kPage);
        const std::vector<std::string> old_lines = raw_lines(before);
        const std::vector<std::string> new_lines = raw_lines(after);
        EXPECT_TRUE(keeps_lines_outside(before, after, span.first, span.end));
        PropertyList expected = had;
        // A known key keeps its place in the list and only its value changes; a new key goes to
        // the end. The comparison further down is by order, so a key that moved would fail it.
        auto it = std::find_if(expected.begin(), expected.end(),
                               [&](const Property& p) { return p.first == key; });
        if (it != expected.end()) {
          it->second = value;
          ASSERT_EQ(new_lines.size(), old_lines.size()) << after;
          size_t differing = 0;
          // Each comparison adds 0 or 1. Turning "type:: [[Feature]]" into "type:: [[Changed]]"
          // must leave exactly one differing line, with the block's anchor, if it is on that line,
          // still there.
          for (size_t i = 0; i < old_lines.size(); ++i) differing += old_lines[i] != new_lines[i];
          EXPECT_EQ(differing, 1u) << after;
        } else {
          expected.emplace_back(key, value);
          ASSERT_EQ(new_lines.size(), old_lines.size() + 1) << after;
          // Below the block's lines the new key is one added line; folded
          // into its paragraph it also takes the anchor from the old last line.
          if (!folded_properties(old_lines, span, target)) {
            // In the folded case, adding owner to a paragraph ending in "platforms:: [[All]]
            // ^b-ppppppp1" moves the anchor to the new line, so an old line does change and this
            // check is skipped. Otherwise each old line is struck out of the copy once, so
            // repeated lines need as many matches, and one line must remain.
            std::vector<std::string> added = new_lines;
            for (const std::string& line : old_lines) {
              auto kept = std::find(added.begin(), added.end(), line);
              ASSERT_NE(kept, added.end()) << "lost: " << line << "\n" << after;
              added.erase(kept);
            }
            ASSERT_EQ(added.size(), 1u) << after;
            EXPECT_NE(added[0].find(key + ":: " + value), std::string::npos);
          }
        }
        const auto [block, new_span] = block_now(target.id, false);
        // This has to be compared because block_now falls back to the last block when the id is
        // not found.
        EXPECT_EQ(block.id, target.id) << after;
        EXPECT_TRUE(block.anchored) << after;
        EXPECT_EQ(property_lines_of(after, new_span), expected) << after;
        const auto stamp = written();
        ASSERT_TRUE(set_property(index(), target.id, key, value).ok());
        EXPECT_EQ(written(), stamp);
        EXPECT_EQ(text(kPage), after);
      }
    }
  }
}

// The sample page without its anchors: each anchor at a line's end and
// each line that is only an anchor taken out.
std::string without_anchors(std::string text) {
  static const re2::RE2 anchor_line("(?m)^[ \\t]*\\^b-[A-Za-z0-9]{8}[ \\t]*\\r?\\n");
  static const re2::RE2 anchor(" \\^b-[A-Za-z0-9]{8}");
  // Lines holding only an anchor go first, line end included. In the other order an indented one
  // would lose its anchor to the second pattern, which needs a leading space, and leave an empty
  // line behind.
  re2::RE2::GlobalReplace(&text, anchor_line, "");
  re2::RE2::GlobalReplace(&text, anchor, "");
  return text;
}

TEST_F(BlockEditsKeepPage, AssignAnchorsAnchorsEveryBlockAndOnlyAddsAnchors) {
  for (const SamplePage& sample : sample_pages()) {
    SCOPED_TRACE(sample.name);
    const std::string before = without_anchors(sample.text);
    fs::remove(path(kPage));
    page(kPage, before);
    auto added = assign_anchors(index(), kPage);
    ASSERT_TRUE(added.ok()) << added.error().display();
    const std::string after = text(kPage);
    EXPECT_FALSE(parse_page(after).has_unanchored_blocks) << after;
    // Each line is the old one, or the old one with an anchor at its end
    // (before its own line end), or a new line of an anchor alone.
    const std::vector<std::string> old_lines = raw_lines(before);
    // `k` is the next old line still to be met. It moves on only when a line of the new page
    // matches it, so old lines must turn up in their old order.
    size_t k = 0;
    static const re2::RE2 anchor_only("[ \\t]*\\^b-[A-Za-z0-9]{8}\\r?");
    for (const std::string& line : raw_lines(after)) {
      if (k < old_lines.size()) {
        const std::string& old = old_lines[k];
        const bool cr = !old.empty() && old.back() == '\r';
        const std::string body = cr ? old.substr(0, old.size() - 1) : old;
        const bool same = line == old;
        // The anchor adds 12 characters: a space, "^b-" and eight letters or digits. In a crlf
        // page it goes before the "\r", so "Text\r" with 5 characters becomes a line of 17 that
        // still ends in "\r".
        const bool anchored = line.size() == old.size() + 12 && line.starts_with(body + " ^b-") &&
                              (!cr || line.back() == '\r');
        if (same || anchored) {
          ++k;
          continue;
        }
      }
      // A line that is neither the next old line nor that line with an anchor must be an anchor
      // alone. This also holds for whatever follows the last old line.
      EXPECT_TRUE(re2::RE2::FullMatch(line, anchor_only)) << line << "\n" << after;
    }
    // Catches old lines that were lost, which the loop alone would not notice if the new page
    // simply ended early.
    EXPECT_EQ(k, old_lines.size()) << after;
    const auto stamp = written();
    auto second = assign_anchors(index(), kPage);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(written(), stamp);
  }
}

TEST_F(BlockEditsKeepPage, RefusesAnEditThatWouldNotReadBack) {
  const char* before = "- a ^b-aaaaaaaa\n- b ^b-bbbbbbbb\n";
  page(kPage, before);
  UpdateBlockOp op;
  op.block_id = "b-aaaaaaaa";
  // Changes the kind and the content together, to text that does not parse as a table. The edit
  // must be refused and the file left as it was.
  op.kind = BlockKind::Table;
  op.content = "not | a table";
  auto result = update_block(index(), op);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "other: the edit would not read back as block b-aaaaaaaa");
  EXPECT_EQ(text(kPage), before);

  // A paragraph made only of property lines has nothing left without them.
  const char* properties_only = "type:: [[Feature]]\nplatforms:: [[All]] ^b-pppppppp\n";
  page(kPage, properties_only);
  // Starts from a fresh operation so that the kind and content of the case above do not carry
  // over.
  op = UpdateBlockOp{};
  op.block_id = "b-pppppppp";
  // An empty list is a request to remove all properties, which differs from leaving the field
  // unset.
  op.properties = PropertyList{};
  result = update_block(index(), op);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "other: the edit would not read back as block b-pppppppp");
  EXPECT_EQ(text(kPage), properties_only);

  // The block left the file since it was indexed.
  write(kPage, "- b ^b-bbbbbbbb\n");
  op = UpdateBlockOp{};
  op.block_id = "b-aaaaaaaa";
  op.content = "x";
  result = update_block(index(), op);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "block not found: b-aaaaaaaa");
  EXPECT_EQ(text(kPage), "- b ^b-bbbbbbbb\n");
}

}  // namespace
}  // namespace wiki
