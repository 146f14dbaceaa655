// The life cycle of the open page: load, change tracking, save with the
// external-change check, the unsaved-changes guard, the shared dialogs and
// the banners. Every failure becomes one banner naming the action and ending
// with the back end's text.
import { useRef } from "react";
import { useTranslation } from "react-i18next";
import type { EditorBlock } from "../dialect/blockTypes";
import { reattachFrontMatter } from "../dialect/frontMatter";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { hasExternalChange } from "../dialect/pageLinks";
import { parseWikiMarkdown, type ParsedPage } from "../dialect/toBlocks";
import type { WikiEditor } from "../editor/schema";
import { isMissingPageFile, type Page, type WikiClient } from "../wikiClient";
import { loadImageUrls, resolveImageUrl, type ImageUrls } from "./images";
import {
  blocksByKindAndText,
  codeLanguageOf,
  editorPlainText,
  findInTree,
  flattenOutline,
  indexKind,
  kindAndTextKey,
  type EditorBlockLike,
} from "./outline";
import type { Attachment, LiveState, WorkspaceSetters } from "./workspaceState";

export const NOTICE_LIFETIME_MS = 3000;
export const EXTERNAL_CHANGE_TITLE = "External wiki change detected";

/** The folders on a page's path: "a/b/c.md" gives "a" and "a/b". */
export function foldersOf(pageId: string): string[] {
  const segments = pageId.split("/").slice(0, -1);
  return segments.map((_, k) => segments.slice(0, k + 1).join("/"));
}

export function usePageLifecycle(client: WikiClient, live: LiveState, set: WorkspaceSetters) {
  const { t } = useTranslation();
  const editorRef = useRef<WikiEditor | null>(null);
  const codeBlockId = useRef<string | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const selectionFrame = useRef<number | null>(null);
  const pointerDown = useRef(false);

  const fail = (key: string, error: unknown) => set.setErrorMessage(t(key, { error: String(error) }));

  const showNotice = (text: string) => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    set.setNotice(text);
    noticeTimer.current = setTimeout(() => {
      noticeTimer.current = null;
      set.setNotice(null);
    }, NOTICE_LIFETIME_MS);
  };
  const clearNotice = () => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    noticeTimer.current = null;
    set.setNotice(null);
  };
  const clearBanners = () => {
    set.setErrorMessage(null);
    clearNotice();
  };

  const confirmDialog = (title: string, message: string, danger = false) =>
    new Promise<boolean>((resolve) => {
      set.setDialogInput("");
      set.setDialog({
        kind: "confirm",
        title,
        message,
        danger,
        confirmText: danger ? t("dialog.confirm") : t("dialog.continue"),
        resolve,
      });
    });

  const promptDialog = (
    title: string,
    value = "",
    message = "",
    placeholder = "",
    confirmText?: string,
    multiline = false,
  ) =>
    new Promise<string | null>((resolve) => {
      set.setDialogInput(value);
      set.setDialog({
        kind: "input",
        title,
        message,
        value,
        placeholder,
        confirmText: confirmText ?? t("dialog.save"),
        multiline,
        resolve,
      });
    });

  const answerDialog = (confirmed: boolean) => {
    const request = live.current.dialog;
    if (request === null) return;
    if (request.kind === "confirm") request.resolve(confirmed);
    else request.resolve(confirmed ? live.current.dialogInput : null);
    set.setDialog(null);
  };

  const reloadWiki = async () => {
    const [root, pages, stats] = await Promise.all([client.root(), client.listPages(), client.stats()]);
    set.setWikiRoot(root);
    set.setPages(pages);
    set.setStats(stats);
    if (live.current.selectedPage === null && pages.length > 0) set.setSelectedPage(pages[0].id);
  };

  const reloadHealth = async () => {
    const [health, stats] = await Promise.all([client.health(), client.stats()]);
    set.setHealth(health);
    set.setStats(stats);
  };

  const reloadWorkflows = async () => {
    set.setWorkflowTasks(await client.workflowList());
  };

  const resolveImage = (path: string) => resolveImageUrl(live.current.imageUrls, path);

  const loadPage = async (pageId: string) => {
    set.setBusy(true);
    clearBanners();
    try {
      const [text, outline, attachments, record] = await Promise.all([
        client.read(pageId),
        client.outline(pageId),
        client.listAttachments(pageId).catch((): Attachment[] => []),
        client.getPage(pageId).catch((): Page | null => null),
      ]);
      const root = live.current.wikiRoot;
      const urls: ImageUrls = await loadImageUrls(
        (path) => client.mediaDataUrl(pageId, path),
        root,
        pageId,
        text,
        attachments.map((attachment) => attachment.relative_path),
      );
      // A page the editor cannot read still opens: as text, with the cause named.
      let parsed: ParsedPage = { blocks: [], sourceById: {} };
      let baseline = "";
      let failure: string | null = null;
      try {
        parsed = parseWikiMarkdown(text, root, pageId, (path) => resolveImageUrl(urls, path));
        baseline = serializeWikiBlocks(parsed.blocks, parsed.sourceById);
      } catch (error) {
        failure = String(error);
      }
      set.setSelectedPage(pageId);
      set.setExpandedDirs((dirs) => new Set([...dirs, ...foldersOf(pageId)]));
      set.setPageText(text);
      set.setImageUrls(urls);
      set.setSourceById(parsed.sourceById);
      set.setInitialBlocks(parsed.blocks);
      set.setContentHash(record?.content_hash ?? "");
      set.setBaselineMarkdown(baseline);
      set.setCurrentMarkdown(baseline);
      set.setDirty(false);
      set.setOutline(outline);
      set.setAttachments(attachments);
      set.setSelectedBlockId(flattenOutline(outline)[0]?.id ?? null);
      set.setEditorFailure(failure);
      if (failure !== null) reportEditorFailure(pageId, failure);
      set.setEditorRevision((revision) => revision + 1);
    } catch (error) {
      fail("wiki.errors.openPage", error);
      // The page is gone from the back end's index too; the list follows.
      if (isMissingPageFile(error)) await reloadWiki().catch(() => undefined);
    } finally {
      set.setBusy(false);
    }
  };

  const reportEditorFailure = (pageId: string, cause: string) =>
    set.setErrorMessage(t("wiki.errors.editorFailed", { page: pageId, error: cause }));

  /** The editor failed while showing the open page: it is shown as text from now on. */
  const onEditorFailure = (error: Error) => {
    const cause = error.message || String(error);
    set.setEditorFailure(cause);
    reportEditorFailure(live.current.selectedPage ?? "", cause);
  };

  const confirmDiscardChanges = async () => {
    if (!live.current.dirty) return true;
    return confirmDialog(
      t("wiki.dialogs.unsavedTitle"),
      t("wiki.dialogs.discardChanges", { page: live.current.selectedPage ?? "" }),
      true,
    );
  };

  const openPage = async (pageId: string) => {
    const { selectedPage, dirty } = live.current;
    if (pageId === selectedPage && dirty) {
      // Reopening the page being edited must not drop the edits.
      set.setView("editor");
      return true;
    }
    if (pageId !== selectedPage && !(await confirmDiscardChanges())) return false;
    await loadPage(pageId);
    set.setView("editor");
    return true;
  };

  const focusBlock = (blockId: string) => {
    set.setSelectedBlockId(blockId);
    set.setFocusBlockId(blockId);
    set.setView("editor");
  };

  const openBlock = async (pageId: string, blockId: string) => {
    if (await openPage(pageId)) focusBlock(blockId);
  };

  const editorDocument = () => (editorRef.current?.document ?? []) as unknown as EditorBlock[];

  const onEditorChange = () => {
    scheduleSelectionSync();
    try {
      const markdown = serializeWikiBlocks(editorDocument(), live.current.sourceById);
      set.setCurrentMarkdown(markdown);
      // Compared with what was loaded, so the first edit counts and undoing back is clean.
      set.setDirty(markdown !== live.current.baselineMarkdown);
    } catch {
      set.setCurrentMarkdown("");
    }
  };

  const savePage = async () => {
    const { selectedPage: page, outline } = live.current;
    // Without an editor holding this page there is nothing to save, and
    // writing its empty document would wipe the page.
    if (page === null || outline === null || live.current.editorFailure !== null || editorRef.current === null) {
      return false;
    }
    set.setSaving(true);
    clearBanners();
    try {
      const kept = live.current.contentHash;
      let expectedHash: string | undefined = kept === "" ? undefined : kept;
      if (kept !== "") {
        const record = await client.getPage(page).catch(() => null);
        if (hasExternalChange(kept, record?.content_hash)) {
          const overwrite = await confirmDialog(
            EXTERNAL_CHANGE_TITLE,
            t("wiki.dialogs.externalChanged", { page }),
            true,
          );
          if (!overwrite) return false;
          expectedHash = record!.content_hash;
        }
      }
      const markdown = serializeWikiBlocks(editorDocument(), live.current.sourceById);
      const content = reattachFrontMatter(live.current.pageText, markdown);
      await client.write(page, content, expectedHash);
      // The kept hash follows our own write, so a failed anchoring step
      // does not make the next save meet this write as an outside change.
      const written = await client.getPage(page).catch(() => null);
      if (written !== null) set.setContentHash(written.content_hash);
      await client.assignAnchors(page);
      await loadPage(page);
      await reloadWiki();
      return true;
    } catch (error) {
      fail("wiki.errors.save", error);
      return false;
    } finally {
      set.setSaving(false);
    }
  };

  const applyEditorBlock = (block: EditorBlockLike) => {
    set.setCurrentBlockType(block.type);
    if (block.type === "codeBlock") {
      codeBlockId.current = block.id;
      set.setCodeLanguage(codeLanguageOf(block));
    } else {
      codeBlockId.current = null;
    }
  };

  const syncSelectedBlockFromEditor = () => {
    const editor = editorRef.current;
    if (editor === null) return;
    let block: EditorBlockLike | undefined;
    try {
      block = editor.getTextCursorPosition().block as unknown as EditorBlockLike;
    } catch {
      block = editor.getSelection()?.blocks[0] as unknown as EditorBlockLike | undefined;
    }
    if (!block) {
      codeBlockId.current = null;
      set.setCurrentBlockType(null);
      return;
    }
    applyEditorBlock(block);
    if (block.id.startsWith("b-")) {
      set.setSelectedBlockId(block.id);
      return;
    }
    const text = editorPlainText(block).trim();
    const byKey = blocksByKindAndText(flattenOutline(live.current.outline));
    set.setSelectedBlockId(text === "" ? null : (byKey.get(kindAndTextKey(indexKind(block.type), text))?.id ?? null));
  };

  const findEditorBlock = (blockId: string) =>
    findInTree(editorDocument() as unknown as EditorBlockLike[], blockId);

  const selectBlockFromElement = (element: Element | null) => {
    const holder = element?.closest("[data-id]");
    const id = holder?.getAttribute("data-id");
    const block = id ? findEditorBlock(id) : null;
    if (!block) return false;
    applyEditorBlock(block);
    if (block.id.startsWith("b-")) set.setSelectedBlockId(block.id);
    return true;
  };

  function scheduleSelectionSync() {
    if (pointerDown.current) return;
    if (selectionFrame.current !== null) cancelAnimationFrame(selectionFrame.current);
    selectionFrame.current = requestAnimationFrame(() => {
      selectionFrame.current = null;
      syncSelectedBlockFromEditor();
    });
  }

  const dispose = () => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    if (selectionFrame.current !== null) cancelAnimationFrame(selectionFrame.current);
  };

  return {
    editorRef,
    codeBlockId,
    pointerDown,
    fail,
    showNotice,
    clearNotice,
    clearBanners,
    confirmDialog,
    promptDialog,
    answerDialog,
    reloadWiki,
    reloadHealth,
    reloadWorkflows,
    resolveImage,
    loadPage,
    confirmDiscardChanges,
    openPage,
    focusBlock,
    openBlock,
    onEditorChange,
    onEditorFailure,
    savePage,
    syncSelectedBlockFromEditor,
    selectBlockFromElement,
    scheduleSelectionSync,
    findEditorBlock,
    dispose,
  };
}

export type PageLifecycle = ReturnType<typeof usePageLifecycle>;
