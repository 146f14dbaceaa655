// Enter in a block with text, where the editor's own split would move what
// the user wrote away from where it belongs.
//
// At the start: the editor leaves the id on the empty first half and moves
// the text to a block with a new id. A save drops the empty block, so the
// text would lose its anchor and everything kept by it (references, review
// data). Here an empty block is inserted before instead, and the block keeps
// its id, text, props and children.
//
// Anywhere else in a block with children: the editor hands the children to
// the second half, so a save of an untouched empty block lifts them a level.
// Here the text after the cursor (none at the end) becomes the block's first
// child and the block keeps its id, the text's start and its children.
//
// Enter anywhere else splits as before; there the first half, which holds the
// text's start, keeps the id.
import { BlockNoteExtension } from "@blocknote/core";
import type { Fragment, Node } from "@tiptap/pm/model";
import { TextSelection, type Transaction } from "@tiptap/pm/state";
import type { WikiEditor } from "./schema";

// List items open a new item with their type's own props, as the editor's
// list Enter does; the others copy them (a heading opens one of its level).
const LIST_ITEMS = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);
const TEXT_BLOCKS = new Set([...LIST_ITEMS, "paragraph", "heading", "quote", "wikiCallout"]);

function newBlock(tr: Transaction, content: Node, text?: Fragment): Node {
  const attrs = LIST_ITEMS.has(content.type.name) ? null : content.attrs;
  return tr.doc.type.schema.nodes.blockContainer.create(null, content.type.create(attrs, text));
}

function enterKeepingBlocks(editor: WikiEditor): boolean {
  return editor.transact((tr) => {
    const { $from, $to } = tr.selection;
    // The block's content node and the container that holds its id and children.
    const content = $from.parent;
    const depth = $from.depth - 1;
    if (!(tr.selection instanceof TextSelection) || depth < 1 || !$from.sameParent($to)) return false;
    const container = $from.node(depth);
    if (container.type.name !== "blockContainer" || !TEXT_BLOCKS.has(content.type.name)) return false;
    // Enter over a selection first deletes it; what remains decides the case.
    const atStart = $from.parentOffset === 0;
    if (atStart && $to.parentOffset === content.content.size) return false;
    if (!atStart && container.childCount < 2) return false;
    if (atStart) {
      tr.delete($from.pos, $to.pos);
      // The cursor sits after the insertion, so it maps onto the start of the same block.
      tr.insert($from.before(depth), newBlock(tr, content)).scrollIntoView();
      return true;
    }
    const rest = content.content.cut($to.parentOffset);
    tr.delete($from.pos, $from.end());
    // Inside the children's group, before the first child.
    const firstChild = tr.doc.resolve($from.pos).after() + 1;
    tr.insert(firstChild, newBlock(tr, content, rest));
    tr.setSelection(TextSelection.create(tr.doc, firstChild + 2)).scrollIntoView();
    return true;
  });
}

export class EnterKeepsBlocksExtension extends BlockNoteExtension {
  public static key(): string {
    return "wikiEnterKeepsBlocks";
  }

  // Before the block types' own Enter (list items) and the editor's default.
  public get priority(): number {
    return 1000;
  }

  public keyboardShortcuts = {
    Enter: ({ editor }: { editor: unknown }) => enterKeepingBlocks(editor as WikiEditor),
  };
}
