// Enter at the start of a block with text. The editor's own Enter splits the
// block there: the empty first half keeps the block's id and the text moves
// to a block with a new id. A save drops the empty block, so the text lost
// its anchor and everything kept by it (references, review data). Here the
// empty block is inserted before instead, and the block keeps its id, text,
// props and children. Enter anywhere else splits as before; there the first
// half, which holds the text's start, keeps the id.
import { BlockNoteExtension } from "@blocknote/core";
import { TextSelection } from "@tiptap/pm/state";
import type { WikiEditor } from "./schema";

// List items open a new item with their type's own props, as the editor's
// list Enter does; the others copy them (a heading opens one of its level).
const LIST_ITEMS = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);
const TEXT_BLOCKS = new Set([...LIST_ITEMS, "paragraph", "heading", "quote", "wikiCallout"]);

function insertEmptyBefore(editor: WikiEditor): boolean {
  return editor.transact((tr) => {
    const { $from, $to } = tr.selection;
    // The block's content node and the container that holds its id.
    const content = $from.parent;
    const depth = $from.depth - 1;
    if (!(tr.selection instanceof TextSelection) || depth < 1 || !$from.sameParent($to)) return false;
    if ($from.node(depth).type.name !== "blockContainer" || !TEXT_BLOCKS.has(content.type.name)) return false;
    // Enter over a selection first deletes it; what must remain is text after it.
    if ($from.parentOffset !== 0 || $to.parentOffset === content.content.size) return false;
    tr.delete($from.pos, $to.pos);
    const attrs = LIST_ITEMS.has(content.type.name) ? null : content.attrs;
    const empty = tr.doc.type.schema.nodes.blockContainer.create(null, content.type.create(attrs));
    // The cursor sits after the insertion, so it maps onto the start of the same block.
    tr.insert($from.before(depth), empty).scrollIntoView();
    return true;
  });
}

export class EnterAtStartExtension extends BlockNoteExtension {
  public static key(): string {
    return "wikiEnterAtStart";
  }

  // Before the block types' own Enter (list items) and the editor's default.
  public get priority(): number {
    return 1000;
  }

  public keyboardShortcuts = {
    Enter: ({ editor }: { editor: unknown }) => insertEmptyBefore(editor as WikiEditor),
  };
}
