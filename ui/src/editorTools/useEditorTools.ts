// Binds the editor tools to the workspace: one object whose operations always
// see the workspace's current state, for the toolbar's insert row, the
// suggestion menus, the attachments box and the editor box's paste and drop.
import { useMemo, useRef } from "react";
import type { EditorBlock } from "../dialect/blockTypes";
import type { WikiEditor } from "../editor/schema";
import * as attachments from "./attachmentOps";
import type { Attachment, AttachmentHost } from "./attachmentOps";
import {
  applyCodeLanguage,
  clearFormatting,
  insertBlockAfterCursor,
  insertParagraph,
  type EditorHost,
} from "./editorOps";
import { TABLE_TEXT } from "./insertedBlocks";
import { completeSuggestion, createSuggestionTarget, openTriggerMenu } from "./suggestions";
import type { BlockEntry, PageEntry } from "./suggestionItems";
import type { BlockWithRefs } from "./tags";
import type { SuggestionKind, Trigger } from "./textRules";

export interface EditorToolsProps extends Omit<AttachmentHost, "insertBlockAfterCursor"> {
  editor: WikiEditor | null;
  pages: readonly PageEntry[];
  outlineBlocks: readonly (BlockEntry & BlockWithRefs)[];
  pageText: string;
  attachments: readonly Attachment[];
  currentBlockType: string | null;
  codeLanguage: string;
  setCodeLanguage(language: string): void;
  /** The code block whose language the control edits; kept outside state. */
  codeBlockId: { current: string | undefined };
  selectedBlockId: string | null;
  /** After a language was applied: the block the cursor is in. */
  codeBlockApplied(blockId: string, language: string): void;
  onEditorChange(): void;
  syncSelectedBlockFromEditor(): void;
}

export interface EditorTools {
  props(): EditorToolsProps;
  insert(block: EditorBlock): void;
  insertTable(): void;
  openTriggerMenu(trigger: Trigger): void;
  completeSuggestion(kind: SuggestionKind, completion: string): void;
  /** A suggestion menu has just been shown. */
  suggestionMenuShown(): void;
  clearFormatting(editorBox: Element | null): void;
  applyCodeLanguage(text: string): void;
  attachImageFromDialog(): Promise<void>;
  refreshAttachments(): Promise<void>;
  insertAttachment(attachment: Attachment): Promise<void>;
  renameAttachment(attachment: Attachment): Promise<void>;
  deleteAttachment(attachment: Attachment): Promise<void>;
  deleteUnusedAttachments(): Promise<void>;
  /** The editor box's paste; true when it took an image. */
  paste(event: { preventDefault(): void; clipboardData: DataTransfer | null }): boolean;
  /** The editor box's drop; true when it took an image. */
  drop(event: { preventDefault(): void; dataTransfer: DataTransfer | null }): boolean;
}

export function createEditorTools(read: () => EditorToolsProps): EditorTools {
  const target = createSuggestionTarget();
  const editorHost = (): EditorHost | undefined => {
    const props = read();
    if (props.editor === null) return undefined;
    return { editor: props.editor, onEditorChange: props.onEditorChange, syncSelectedBlockFromEditor: props.syncSelectedBlockFromEditor };
  };
  const attachmentHost = (): AttachmentHost => ({
    ...read(),
    insertBlockAfterCursor: (block) => {
      const host = editorHost();
      if (host) insertBlockAfterCursor(host, block);
    },
  });
  const withEditor = (run: (host: EditorHost) => void) => {
    const host = editorHost();
    if (host) run(host);
  };
  return {
    props: read,
    insert: (block) => withEditor((host) => insertBlockAfterCursor(host, block)),
    insertTable: () => withEditor((host) => insertParagraph(host, TABLE_TEXT)),
    openTriggerMenu: (trigger) => withEditor((host) => openTriggerMenu(host, target, trigger)),
    completeSuggestion: (kind, completion) => withEditor((host) => completeSuggestion(host, target, kind, completion)),
    suggestionMenuShown: () => target.menuShown(),
    clearFormatting: (editorBox) =>
      withEditor((host) => {
        try {
          clearFormatting(host, editorBox, window.getSelection());
        } catch (error) {
          read().fail("wiki.errors.clearFormatting", error);
        }
      }),
    applyCodeLanguage: (text) =>
      withEditor((host) => {
        const props = read();
        const applied = applyCodeLanguage(host, text, {
          codeBlockId: props.codeBlockId.current,
          selectedBlockId: props.selectedBlockId ?? undefined,
        });
        if (!applied) return;
        props.codeBlockId.current = applied.blockId;
        props.codeBlockApplied(applied.blockId, applied.language);
      }),
    attachImageFromDialog: () => attachments.attachImageFromDialog(attachmentHost()),
    refreshAttachments: () => attachments.refreshAttachments(attachmentHost()),
    insertAttachment: (attachment) => attachments.insertAttachment(attachmentHost(), attachment),
    renameAttachment: (attachment) => attachments.renamePageAttachment(attachmentHost(), attachment),
    deleteAttachment: (attachment) => attachments.deletePageAttachment(attachmentHost(), attachment),
    deleteUnusedAttachments: () => attachments.deleteUnusedAttachments(attachmentHost(), read().attachments),
    paste: (event) =>
      attachments.takeImageTransfer(attachmentHost(), event, event.clipboardData?.files, "wiki.errors.pasteImage"),
    drop: (event) =>
      attachments.takeImageTransfer(attachmentHost(), event, event.dataTransfer?.files, "wiki.errors.dropImage"),
  };
}

/** The tools over the workspace's latest props; the object itself stays the same. */
export function useEditorTools(props: EditorToolsProps): EditorTools {
  const latest = useRef(props);
  latest.current = props;
  return useMemo(() => createEditorTools(() => latest.current), []);
}
