// What the editor's tools work with: the open page's editor, its text and
// attachments, and the workspace operations they call. Its own file, so the
// tools and the slots that mount them each depend on it, not on each other.
import type { MutableRefObject } from "react";
import type { WikiEditor } from "../editor/schema";
import type { Shell } from "../shell";
import type { Page, WikiClient } from "../wikiClient";
import type { EditorText } from "../workspace/editorText";
import type { ImageUrls } from "../workspace/images";
import type { EditorBlockLike, OutlineBlock } from "../workspace/outline";
import type { Attachment } from "../workspace/state/pageSession";

export interface EditorToolContext {
  /** The editor of the open page; null until it is built. */
  editor: WikiEditor | null;
  pageId: string;
  wikiRoot: string;
  pages: readonly Page[];
  outlineBlocks: readonly OutlineBlock[];
  /** The page as last read from disk, and the editor's unsaved text. */
  pageText: string;
  editorText: EditorText;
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
