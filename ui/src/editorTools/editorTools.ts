// Binds the editor tools to the workspace's tool context: one object for the
// toolbar's insert row, the suggestion menus, the attachments box and the
// editor box's paste and drop. Built afresh for each render; what must last
// between renders (the remembered menu block, the code block) lives in the
// workspace's refs.
import { i18n } from "../i18n";
import type { Translate } from "../i18n";
import type { EditorBlock } from "../dialect/blockTypes";
import type { EditorToolContext } from "./editorToolContext";
import * as attachments from "./attachmentOps";
import type { Attachment, AttachmentHost } from "./attachmentOps";
import { applyCodeLanguage, clearFormatting, insertBlockAfterCursor, insertParagraph, type EditorHost } from "./editorOps";
import { TABLE_TEXT } from "./insertedBlocks";
import { completeSuggestion, createSuggestionTarget, openTriggerMenu } from "./suggestions";
import type { SuggestionKind, Trigger } from "./textRules";

export interface EditorTools {
  context: EditorToolContext;
  t: Translate;
  insert(block: EditorBlock): void;
  insertTable(): void;
  openTriggerMenu(trigger: Trigger): void;
  completeSuggestion(kind: SuggestionKind, completion: string): void;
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

const translate: Translate = (key, values) => i18n.t(key, values ?? {}) as string;

export function editorTools(context: EditorToolContext): EditorTools {
  const target = createSuggestionTarget(context.suggestionBlockId);
  const editorHost: EditorHost | undefined =
    context.editor === null
      ? undefined
      : {
          editor: context.editor,
          onEditorChange: context.onEditorChange,
          syncSelectedBlockFromEditor: context.syncSelectedBlockFromEditor,
        };
  const withEditor = (run: (host: EditorHost) => void) => {
    if (editorHost) run(editorHost);
  };
  const attachmentHost: AttachmentHost = {
    client: context.client,
    openFile: context.shell.openFile,
    t: translate,
    selectedPage: context.pageId === "" ? null : context.pageId,
    wikiRoot: context.wikiRoot,
    // Read when an action runs, so a deletion sees the text typed just before.
    get currentMarkdown() {
      return context.editorText.now();
    },
    insertBlockAfterCursor: (block) => withEditor((host) => void insertBlockAfterCursor(host, block)),
    setAttachments: context.setAttachments,
    storeImageUrls: context.storeImageUrls,
    fail: context.fail,
    showNotice: context.showNotice,
    clearBanners: context.clearBanners,
    confirmDialog: context.confirmDialog,
    promptDialog: context.promptDialog,
    confirmDiscardChanges: context.confirmDiscardChanges,
    loadPage: context.loadPage,
  };
  return {
    context,
    t: translate,
    insert: (block) => withEditor((host) => void insertBlockAfterCursor(host, block)),
    insertTable: () => withEditor((host) => void insertParagraph(host, TABLE_TEXT)),
    openTriggerMenu: (trigger) => withEditor((host) => openTriggerMenu(host, target, trigger)),
    completeSuggestion: (kind, completion) => withEditor((host) => completeSuggestion(host, target, kind, completion)),
    clearFormatting: (editorBox) =>
      withEditor((host) => {
        try {
          clearFormatting(host, editorBox, window.getSelection());
        } catch (error) {
          context.fail("wiki.errors.clearFormatting", error);
        }
      }),
    applyCodeLanguage: (text) =>
      withEditor((host) => {
        const applied = applyCodeLanguage(host, text, {
          codeBlockId: context.codeBlockId.current ?? undefined,
          selectedBlockId: context.selectedBlockId ?? undefined,
        });
        if (!applied) return;
        context.codeBlockId.current = applied.blockId;
        context.setCodeLanguage(applied.language);
        context.codeBlockApplied(applied.blockId);
      }),
    attachImageFromDialog: () => attachments.attachImageFromDialog(attachmentHost),
    refreshAttachments: () => attachments.refreshAttachments(attachmentHost),
    insertAttachment: (attachment) => attachments.insertAttachment(attachmentHost, attachment),
    renameAttachment: (attachment) => attachments.renamePageAttachment(attachmentHost, attachment),
    deleteAttachment: (attachment) => attachments.deletePageAttachment(attachmentHost, attachment),
    deleteUnusedAttachments: () => attachments.deleteUnusedAttachments(attachmentHost, context.attachments),
    paste: (event) =>
      attachments.takeImageTransfer(attachmentHost, event, event.clipboardData?.files, "wiki.errors.pasteImage"),
    drop: (event) =>
      attachments.takeImageTransfer(attachmentHost, event, event.dataTransfer?.files, "wiki.errors.dropImage"),
  };
}
