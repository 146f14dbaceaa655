// Edits of single blocks in their page's Markdown file: insert, update,
// delete, move, set one property line, and anchor every unanchored block.
// Each reads the page under its lock, builds the new text from lines, and
// hands it to commit_page_edit (diff, dry run, write, re-index). A block
// is found in the file through its anchor, never through a mention of its
// id elsewhere in the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Inserts op's block (with its children and properties) at op.position,
// under op.parent when given, as tight as its place stands; a paragraph or
// heading under a list item is written as a nested item. A missing page
// file counts as empty and is created; any other unreadable file is an Io
// error. Metadata of the op and of its direct children is recorded for the
// new ids once the page is written; if that fails the page is put back. At
// page level `first` goes after the front matter. A block whose text would
// not read back as written is Other, and nothing is written.
WikiResult<WriteBlockResult> write_block(const WikiIndex& index, const WriteBlockOp& op);

// Changes what op sets and nothing else: new content or a new kind renders
// the block's own lines anew (a new kind around the block's own Markdown),
// a heading level, code language or image target changes that part of its
// line, properties replace its property lines. Its id, its indentation, the
// spacing around it and every other line stay. An op that changes nothing
// writes nothing; one whose text would not read back as the block is Other.
WikiResult<BlockEditResult> update_block(const WikiIndex& index, const UpdateBlockOp& op);

WikiResult<BlockEditResult> delete_block(const WikiIndex& index, const DeleteBlockOp& op);
WikiResult<BlockEditResult> move_block(const WikiIndex& index, const MoveBlockOp& op);

// Sets, replaces or (no value, or a blank one) removes the "key:: value"
// line of a block.
WikiResult<void> set_property(const WikiIndex& index, std::string_view block_id,
                              std::string_view key, std::optional<std::string_view> value);

// Gives every unanchored block of the page a fresh anchor; the new ids in
// the order written. Nothing is written when every block has one.
WikiResult<std::vector<std::string>> assign_anchors(const WikiIndex& index,
                                                    std::string_view page_id);

// assign_anchors on a text: `text` with an anchor on every block that had
// none, and the new ids in order. Both are empty when nothing was added.
// `ids`, when given, holds the id of each block of the text's parse, in
// order, as the index has it: a block is anchored with its own id, so that
// what the index says of it stays with it; without one it takes a fresh id.
struct AnchoredText {
  std::string text;
  std::vector<std::string> added;
};
AnchoredText anchor_unanchored_blocks(std::string_view text,
                                      const std::vector<std::string>& ids = {});

// The insertion line of a move counted once the moved lines [first, end)
// are cut out; Other when `candidate` lies inside them.
WikiResult<size_t> check_move_target(size_t candidate, size_t first, size_t end);

// Property keys and values become one line of the file: a line break in
// either, or "::" in the key, would write other lines or another key.
WikiResult<void> check_property_text(std::string_view key, std::string_view value);
WikiResult<void> check_property_list(const PropertyList& properties);

}  // namespace wiki
