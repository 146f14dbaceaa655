// Where the editor's insert tools plug into the workspace: the insert row of
// the toolbar, the suggestion menus of the block editor ("/", "[[", "((",
// "#", drawn by ../editorTools/WikiSuggestionMenus inside the lazily loaded
// editor), the paste and drop of images on the editor box, and the attachments
// box under the editor. Each slot gets the same context; the tools themselves
// live in ../editorTools.
import type { MutableRefObject } from "react";
import { AttachmentsBox as PageAttachments } from "../editorTools/AttachmentsBox";
import { EditorInsertRow as InsertRow } from "../editorTools/EditorInsertRow";
import { editorTools } from "../editorTools/editorTools";
import type { WikiEditor } from "../editor/schema";
import type { Shell } from "../shell";
import type { Page, WikiClient } from "../wikiClient";
import type { ImageUrls } from "./images";
import type { EditorBlockLike, OutlineBlock } from "./outline";
import type { Attachment } from "./workspaceState";

export interface EditorToolContext {
  /** The editor of the open page; null until it is built. */
  editor: WikiEditor | null;
  pageId: string;
  wikiRoot: string;
  pages: readonly Page[];
  outlineBlocks: readonly OutlineBlock[];
  /** The page as last read from disk, and the editor's unsaved text. */
  pageText: string;
  currentMarkdown: string;
  /** The editor's unsaved text written now when an edit is pending, for decisions that must see it. */
  currentMarkdownNow?: () => string;
  attachments: readonly Attachment[];
  imageUrls: ImageUrls;
  currentBlockType: string | null;
  selectedBlockId: string | null;
  codeLanguage: string;
  /** The code block whose language the toolbar edits. */
  codeBlockId: MutableRefObject<string | null>;
  /** The block a suggestion menu was opened for. */
  suggestionBlockId: MutableRefObject<string | null>;
  client: WikiClient;
  shell: Shell;
  setAttachments: (attachments: Attachment[]) => void;
  setCodeLanguage: (language: string) => void;
  /** After a language was set: the cursor's block is that code block. */
  codeBlockApplied: (blockId: string) => void;
  /** Keeps an image's data URL under the given media keys. */
  storeImageUrls: (entries: ImageUrls) => void;
  confirmDialog: (title: string, message: string, danger?: boolean) => Promise<boolean>;
  promptDialog: (
    title: string,
    value?: string,
    message?: string,
    placeholder?: string,
    confirmText?: string,
    multiline?: boolean,
  ) => Promise<string | null>;
  confirmDiscardChanges: () => Promise<boolean>;
  loadPage: (pageId: string) => Promise<void>;
  onEditorChange: () => void;
  syncSelectedBlockFromEditor: () => void;
  findEditorBlock: (blockId: string) => EditorBlockLike | null;
  resolveImage: (path: string) => string;
  /** Shows the red banner: the text of `key` with `{{error}}` filled. */
  fail: (key: string, error: unknown) => void;
  showNotice: (text: string) => void;
  clearBanners: () => void;
}

/** Second row of the editor toolbar: insert buttons and the code-language control. */
export function EditorInsertRow({ tools }: { tools: EditorToolContext }) {
  return <InsertRow tools={editorTools(tools)} />;
}

/** Below the editor box: the page's attachments. */
export function AttachmentsBox({ tools }: { tools: EditorToolContext }) {
  return <PageAttachments tools={editorTools(tools)} />;
}

export interface EditorBoxEvents {
  onPaste?: (event: React.ClipboardEvent) => void;
  onDrop?: (event: React.DragEvent) => void;
}

/** Paste and drop of images on the editor box. */
export function editorBoxEvents(context: EditorToolContext): EditorBoxEvents {
  const tools = editorTools(context);
  return { onPaste: (event) => void tools.paste(event), onDrop: (event) => void tools.drop(event) };
}
