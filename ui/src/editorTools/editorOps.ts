// Operations of the editor tools on the open BlockNote editor: where blocks
// go, how a block's end is edited, clearing formatting and setting a code
// block's language. The workspace owns the editor and its change tracking;
// these only change the document and tell it so.
import type { EditorBlock } from "../dialect/blockTypes";
import { inlineToPlainText } from "../dialect/inline";
import type { WikiEditor } from "../editor/schema";
import { languageToApply } from "./codeLanguage";
import { editTrailingRun, type EndRule } from "./trailingRun";

type Block = WikiEditor["document"][number];

/** What the tools need of the workspace besides the editor. */
export interface EditorHost {
  editor: WikiEditor;
  /** Serialises the editor and decides whether the page is dirty. */
  onEditorChange(): void;
  /** Follows the cursor into the inspected block and the code-language control. */
  syncSelectedBlockFromEditor(): void;
}

/** The block at the text cursor, else the first selected block, else none. */
export function cursorBlock(editor: WikiEditor): Block | undefined {
  try {
    return editor.getTextCursorPosition().block;
  } catch {
    try {
      return editor.getSelection()?.blocks[0];
    } catch {
      return undefined;
    }
  }
}

/** After the cursor block, or after the last block when there is no cursor. */
export function insertBlockAfterCursor(host: EditorHost, block: EditorBlock): Block | undefined {
  const { editor } = host;
  const reference = cursorBlock(editor) ?? editor.document[editor.document.length - 1];
  const inserted = reference ? editor.insertBlocks([block as never], reference, "after")[0] : undefined;
  host.syncSelectedBlockFromEditor();
  return inserted;
}

export function insertParagraph(host: EditorHost, text: string): Block | undefined {
  return insertBlockAfterCursor(host, { type: "paragraph", content: text });
}

/** The caret to the end of a block, once the editor has drawn the change. */
export function focusBlockEnd(editor: WikiEditor, blockId: string | undefined): void {
  if (blockId === undefined) return;
  setTimeout(() => {
    try {
      editor.setTextCursorPosition(blockId, "end");
      editor.focus();
    } catch {
      // The block went away or holds no text: the caret stays where it is.
    }
  }, 0);
}

const hasInlineContent = (block: Block | undefined): block is Block => Array.isArray(block?.content);

/**
 * Applies `rule` to the end of a block: the block with `blockId` when given
 * (none when it is gone), else the cursor block. Only the block's last plain
 * text run changes. Without a block that holds text, the rule's text goes
 * into a new paragraph after the cursor.
 */
export function editBlockEnd(host: EditorHost, rule: EndRule, focus: boolean, blockId?: string): string | undefined {
  const { editor } = host;
  const target = blockId !== undefined ? editor.getBlock(blockId) : cursorBlock(editor);
  const edited = editTrailingRun(hasInlineContent(target) ? (target.content as never) : undefined, rule);
  if (hasInlineContent(target)) {
    try {
      editor.updateBlock(target, { content: edited.content as never });
      if (focus) focusBlockEnd(editor, target.id);
      return target.id;
    } catch {
      // Falls through to a new paragraph, as without a block.
    }
  }
  const inserted = insertParagraph(host, edited.text);
  if (focus) focusBlockEnd(editor, inserted?.id);
  return inserted?.id;
}

const keptAsTheyAre = new Set(["image", "table"]);

// The ids of the blocks that the page's own text selection touches inside
// the editor box, in document order of discovery.
function blocksOfPageSelection(box: Element | null, selection: Selection | null): string[] {
  if (!box || !selection || selection.rangeCount === 0) return [];
  const ids: string[] = [];
  const add = (element: Element | null | undefined) => {
    const id = element?.getAttribute("data-id");
    if (id && !ids.includes(id)) ids.push(id);
  };
  const nearest = (node: Node | null) => {
    const element = node instanceof Element ? node : node?.parentElement;
    const found = element?.closest("[data-id]");
    return found && box.contains(found) ? found : null;
  };
  add(nearest(selection.anchorNode));
  add(nearest(selection.focusNode));
  if (!selection.isCollapsed) {
    const range = selection.getRangeAt(0);
    for (const element of box.querySelectorAll("[data-id]")) if (range.intersectsNode(element)) add(element);
  }
  return ids;
}

/**
 * Turns the selected blocks into plain paragraphs, keeping their ids (and so
 * their anchors) and children; images and tables stay as they are. Answers
 * whether a block changed. Throws what the editor threw.
 */
export function clearFormatting(host: EditorHost, editorBox: Element | null, selection: Selection | null): boolean {
  const { editor } = host;
  let blocks: Block[] = blocksOfPageSelection(editorBox, selection)
    .map((id) => editor.getBlock(id))
    .filter((block): block is Block => block !== undefined);
  if (blocks.length === 0) blocks = editor.getSelection()?.blocks ?? [];
  if (blocks.length === 0) {
    const block = cursorBlock(editor);
    if (block) blocks = [block];
  }
  let changed = false;
  for (const block of blocks) {
    const content = block.content as unknown;
    if (keptAsTheyAre.has(block.type) || !(typeof content === "string" || Array.isArray(content))) continue;
    const text = inlineToPlainText(content as never);
    try {
      editor.updateBlock(block, { type: "paragraph", props: {}, content: text } as never);
    } catch {
      editor.updateBlock(block, { content: text } as never);
    }
    changed = true;
  }
  if (changed) {
    host.onEditorChange();
    setTimeout(() => host.syncSelectedBlockFromEditor(), 0);
  }
  return changed;
}

/** Where the code-language control looks for its block. */
export interface CodeTarget {
  codeBlockId?: string;
  selectedBlockId?: string;
}

export interface AppliedLanguage {
  blockId: string;
  language: string;
}

/**
 * Sets the language of the remembered code block, else of the inspected
 * block, else of the cursor block, when that is a code block; none
 * otherwise.
 */
export function applyCodeLanguage(host: EditorHost, text: string, target: CodeTarget): AppliedLanguage | undefined {
  const { editor } = host;
  const codeBlock = (id: string | undefined) => {
    const block = id !== undefined ? editor.getBlock(id) : undefined;
    return block?.type === "codeBlock" ? block : undefined;
  };
  const block = codeBlock(target.codeBlockId) ?? codeBlock(target.selectedBlockId) ?? cursorBlock(editor);
  if (block?.type !== "codeBlock") return undefined;
  const language = languageToApply(text);
  editor.updateBlock(block, { props: { ...block.props, language } } as never);
  setTimeout(() => host.onEditorChange(), 0);
  return { blockId: block.id, language };
}
