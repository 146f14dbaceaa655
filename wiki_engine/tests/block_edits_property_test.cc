// A random run of block inserts, updates, moves and deletes over a small
// generated wiki: every block an edit does not aim at keeps its own lines
// byte for byte, every anchor stays unique, and the index ends equal to a
// fresh rebuild of the same files.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "edit/block_lines.h"
#include "support/block_fixture.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr int kPages = 4;
// Counts steps, not edits that went through: a step can be skipped when its page offers nothing
// suitable, and a move can be refused.
constexpr int kEdits = 80;

// Each anchored block's own lines (up to its first child or the next
// block, trailing blank lines left out), by id, over the whole wiki.
using OwnLines = std::map<std::string, std::vector<std::string>>;

class BlockEditsProperty : public testing::BlockFixture {
 protected:
  static std::string page_id(int i) { return "pages/gen" + std::to_string(i) + ".md"; }

  // Every block is given an id in the text itself, so each one can be followed by id from the
  // first step on. The mix covers blocks of one line, nested items, a fence whose id stands on the
  // line after it, and a paragraph of two lines.
  std::string generated_page(std::mt19937& rng) {
    std::string text = "# Page ^" + new_block_id() + "\n\n";
    // rng() % 5 is 0 to 4, so a page gets 3 to 7 groups below its title, and a group can hold two
    // blocks.
    const int blocks = 3 + static_cast<int>(rng() % 5);
    for (int b = 0; b < blocks; ++b) {
      switch (rng() % 4) {
        case 0:
          text += "Some text " + std::to_string(b) + " ^" + new_block_id() + "\n\n";
          break;
        case 1:
          text += "- item ^" + new_block_id() + "\n  - child ^" + new_block_id() + "\n\n";
          break;
        case 2:
          text += "```\ncode " + std::to_string(b) + "\n```\n^" + new_block_id() + "\n\n";
          break;
        default:
          text += "## Part ^" + new_block_id() + "\n\nMore\ntext ^" + new_block_id() + "\n\n";
          break;
      }
    }
    return text;
  }

  // Reads the files and parses them afresh instead of asking the index, so a fault in the index
  // cannot hide a changed line.
  OwnLines own_lines() const {
    OwnLines out;
    for (int p = 0; p < kPages; ++p) {
      const std::string text = this->text(page_id(p));
      const ParsedPage parsed = parse_page(text);
      const std::vector<std::string_view> lines = split_lines(text);
      for (const ParsedBlock& block : parsed.blocks) {
        // A block without an anchor has no id in the file to find it by after the edit.
        if (!block.anchored) continue;
        auto span = block_line_span(parsed.blocks, block.id, false);
        // Blank lines at the end are dropped further down, because an edit next to a block may add
        // or remove the separator after it without touching the block.
        std::vector<std::string> own;
        // The bound by lines.size() keeps the index inside the page if the last span ends past it.
        for (size_t i = span->first; i < std::min(span->end, lines.size()); ++i) {
          // Copied into strings, because the lines are views into text, which is gone when this
          // page's turn ends.
          own.emplace_back(lines[i]);
        }
        while (!own.empty() && trim_unicode(own.back()).empty()) own.pop_back();
        // The map covers all pages, so an id that occurs twice fails here whether the two are on
        // one page or on two.
        EXPECT_TRUE(out.emplace(block.id, std::move(own)).second) << "id twice: " << block.id;
      }
    }
    return out;
  }

  // What the index holds that a rebuild derives from the files.
  std::vector<std::vector<std::vector<std::string>>> derived_rows() {
    // Each query is sorted, so the comparison does not depend on the order in which a rebuild
    // happens to store the rows.
    return {rows("SELECT id, title, content_hash, has_unanchored_blocks FROM pages ORDER BY id"),
            rows("SELECT id, page_id, parent_id, position, depth, kind, heading_level, code_lang,"
                 " media_path, content, src_line FROM blocks ORDER BY id"),
            rows("SELECT src_block, target, kind, raw_text, src_offset, resolved FROM refs"
                 " ORDER BY src_block, src_offset"),
            rows("SELECT block_id, key, value FROM properties ORDER BY block_id, key")};
  }

  static std::string pick(std::mt19937& rng, const std::vector<std::string>& from) {
    // The list must not be empty, as the remainder by zero is undefined; callers check that before
    // they pick.
    return from[rng() % from.size()];
  }

  static InsertPos random_position(std::mt19937& rng, const std::vector<std::string>& blocks) {
    switch (rng() % 4) {
      case 0:
        return InsertPos::first();
      case 1:
        return InsertPos::last();
      case 2:
        return InsertPos::after(pick(rng, blocks));
      default:
        return InsertPos::before(pick(rng, blocks));
    }
  }

  // Top-level and list-item blocks of a page, from the index.
  std::vector<std::string> ids_where(const std::string& condition) {
    std::vector<std::string> ids;
    // The condition goes into the SQL as it is, so it has to be a complete expression with its ids
    // already quoted.
    for (const auto& row : rows("SELECT id FROM blocks WHERE " + condition + " ORDER BY id")) {
      ids.push_back(row[0]);
    }
    return ids;
  }
};

TEST_F(BlockEditsProperty, UntouchedBlocksKeepTheirTextAndTheIndexMatchesARebuild) {
  std::mt19937 rng(20261215);
  for (int p = 0; p < kPages; ++p) page(page_id(p), generated_page(rng));

  for (int step = 0; step < kEdits; ++step) {
    // Taken over the whole wiki and not just the chosen page, so that an edit which spills into
    // another page is noticed.
    const OwnLines before = own_lines();
    const std::string pid = page_id(static_cast<int>(rng() % kPages));
    const std::vector<std::string> top = ids_where("depth = 0 AND page_id = '" + pid + "'");
    // Holds through the whole run because the delete case leaves a page with fewer than two
    // top-level blocks alone.
    ASSERT_FALSE(top.empty());
    // Only updates and deletes add to this. An insert aims at no existing block, and a moved block
    // must arrive with its own lines unchanged.
    std::set<std::string> aimed;  // blocks whose lines may change or go
    std::string what;
    bool ok = true;
    switch (rng() % 4) {
      case 0: {
        WriteBlockOp op;
        op.page = pid;
        op.kind = rng() % 2 ? BlockKind::Paragraph : BlockKind::ListItem;
        op.content = "inserted " + std::to_string(step);
        const std::vector<std::string> items =
            ids_where("kind = 'list_item' AND depth = 0 AND page_id = '" + pid + "'");
        if (rng() % 5 == 0) {
          // Without a top-level list item on the page the parent stays unset, and the new item
          // goes to the start or end of the page instead.
          if (!items.empty()) op.parent = pick(rng, items);
          op.kind = BlockKind::ListItem;
          op.position = rng() % 2 ? InsertPos::first() : InsertPos::last();
        } else {
          op.position = random_position(rng, top);
        }
        what = "insert";
        auto r = write_block(index(), op);
        ASSERT_TRUE(r.ok()) << r.error().display();
        break;
      }
      case 1: {
        const std::vector<std::string> texts =
            ids_where("kind IN ('paragraph', 'list_item') AND page_id = '" + pid + "'");
        // Goes on to the next step of the outer loop, so the checks after the switch are skipped
        // too; nothing was edited.
        if (texts.empty()) continue;
        UpdateBlockOp op;
        op.block_id = pick(rng, texts);
        op.content = "updated " + std::to_string(step);
        aimed.insert(op.block_id);
        what = "update " + op.block_id;
        auto r = update_block(index(), op);
        ASSERT_TRUE(r.ok()) << r.error().display();
        break;
      }
      case 2: {
        MoveBlockOp op;
        op.block_id = pick(rng, top);
        op.include_children = true;
        // The list still contains the block being moved, so it can be placed before or after
        // itself, which is one of the refusals accepted below.
        op.position = random_position(rng, top);
        what = "move " + op.block_id;
        auto r = move_block(index(), op);
        if (!r.ok()) {
          // Refused: a place relative to itself, or one where the page
          // would read differently.
          EXPECT_TRUE(r.error().display() ==
                          "other: cannot move a block relative to itself or its children" ||
                      r.error().display() ==
                          "other: the edit would not read back as block " + op.block_id)
              << r.error().display();
          ok = false;
        }
        break;
      }
      default: {
        if (top.size() < 2) continue;
        DeleteBlockOp op;
        op.block_id = pick(rng, top);
        op.include_children = true;
        // The block and its whole subtree go.
        std::vector<std::string> pending = {op.block_id};
        // Must run before the delete, while the index still has the parent links. For an item with
        // one child, the item is popped and its child pushed, then the child is popped and adds
        // nothing, so aimed holds both.
        while (!pending.empty()) {
          const std::string id = pending.back();
          pending.pop_back();
          aimed.insert(id);
          for (const std::string& child : ids_where("parent_id = '" + id + "'")) {
            pending.push_back(child);
          }
        }
        what = "delete " + op.block_id;
        auto r = delete_block(index(), op);
        ASSERT_TRUE(r.ok()) << r.error().display();
        break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    const OwnLines after = own_lines();
    for (const auto& [id, lines] : before) {
      // Blocks an insert has added are not looked at here, since the loop runs over the earlier
      // state only.
      if (aimed.count(id)) continue;
      auto found = after.find(id);
      ASSERT_NE(found, after.end()) << id << " lost";
      EXPECT_EQ(found->second, lines) << id;
    }
    if (!ok) {
      // Stricter than the loop above: a refused move may not add any anchored block either.
      EXPECT_EQ(after, before);
    }
    auto duplicates = find_duplicate_anchors(index());
    ASSERT_TRUE(duplicates.ok());
    EXPECT_TRUE(duplicates->empty());
  }

  // Read before the rebuild, which replaces these rows with ones made from the files.
  const auto edited = derived_rows();
  auto rebuilt = rebuild_index(index());
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(derived_rows(), edited);
}

}  // namespace
}  // namespace wiki
