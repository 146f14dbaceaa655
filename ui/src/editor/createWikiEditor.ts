// The editor for a page's blocks. A block the editor refuses is held as raw
// Markdown with the text it was loaded from, so that the page still opens
// and a save writes that block back as it was.
import { BlockNoteEditor } from "@blocknote/core";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import { serializeBlock } from "../dialect/fromBlocks";
import { indexBlockLookups } from "./blockLookup";
import { EnterKeepsBlocksExtension } from "./enterKeepsBlocks";
import { wikiEditorSchema, type WikiEditor } from "./schema";

function create(blocks: readonly EditorBlock[]): WikiEditor {
  return BlockNoteEditor.create({
    schema: wikiEditorSchema,
    initialContent: blocks as never,
    // The block-type animation walks the whole document on every keystroke.
    animations: false,
    extensions: [new EnterKeepsBlocksExtension()],
  }) as WikiEditor;
}

function accepted(block: EditorBlock): boolean {
  try {
    create([block]);
    return true;
  } catch {
    return false;
  }
}

function rawStandIn(block: EditorBlock, sourceById: SourceMap): EditorBlock {
  const raw = (block.id ? sourceById[block.id]?.raw : undefined) ?? serializeBlock(block, 0, sourceById);
  return { id: block.id, type: "wikiRawMarkdown", props: { raw }, children: [] };
}

/** The blocks with each one the editor refuses replaced by its raw stand-in. */
export function withStandIns(blocks: readonly EditorBlock[], sourceById: SourceMap): EditorBlock[] {
  return blocks.map((block) => (accepted(block) ? block : rawStandIn(block, sourceById)));
}

/** Throws only when the editor refuses even the stand-ins. */
export function createWikiEditor(blocks: readonly EditorBlock[], sourceById: SourceMap): WikiEditor {
  let editor: WikiEditor;
  try {
    editor = create(blocks);
  } catch {
    editor = create(withStandIns(blocks, sourceById));
  }
  indexBlockLookups(editor);
  return editor;
}
