// The life cycle of the open page: load, change tracking, save with the
// external-change check, the unsaved-changes guard, the shared dialogs and
// the banners. Every failure becomes one banner naming the action and ending
// with the back end's text.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { EditorBlock } from "../dialect/blockTypes";
import { reattachFrontMatter } from "../dialect/frontMatter";
import { serializeWikiBlocks } from "../dialect/fromBlocks";
import { convertPage, type ConvertedPage } from "./convertPage";
import { hasExternalChange } from "../dialect/pageLinks";
import type { WikiEditor } from "../editor/schema";
import { isMissingPageFile, type Page, type WikiClient } from "../wikiClient";
import { createEditorText } from "./editorText";
import { loadImageUrls, resolveImageUrl, type ImageUrls } from "./images";
import { loadPageModules } from "./pageModules";
import { MAX_EDITOR_DEPTH, nestingDepth, tooDeepText } from "./pageDepth";
import { sameJsonValue } from "./sameJsonValue";
import {
  blocksByKindAndText,
  codeLanguageOf,
  editorPlainText,
  findInTree,
  flattenOutline,
  indexKind,
  kindAndTextKey,
  type EditorBlockLike,
  type OutlineNode,
} from "./outline";
import { useActivityPart } from "./state/activityState";
import { useBannersPart } from "./state/bannersState";
import { useHealthStatePart } from "./state/healthState";
import { useLayoutPart } from "./state/layoutState";
import { usePageSessionPart, type Attachment } from "./state/pageSession";
import { useWikiListingPart } from "./state/wikiListing";
import { useWorkflowsStatePart } from "./state/workflowsState";

export const NOTICE_LIFETIME_MS = 3000;
/** The pause in editing after which the page's Markdown is written again. */
export const MARKDOWN_PAUSE_MS = 400;
export const EXTERNAL_CHANGE_TITLE = "External wiki change detected";

/** The folders on a page's path: "a/b/c.md" gives "a" and "a/b". */
export function foldersOf(pageId: string): string[] {
  const segments = pageId.split("/").slice(0, -1);
  return segments.map((_, k) => segments.slice(0, k + 1).join("/"));
}

// Built once per loaded outline: the cursor's block is looked up on every keystroke.
const keysByOutline = new WeakMap<OutlineNode, ReturnType<typeof blocksByKindAndText>>();
function outlineKeys(outline: OutlineNode | null): ReturnType<typeof blocksByKindAndText> {
  if (outline === null) return new Map();
  let keys = keysByOutline.get(outline);
  if (keys === undefined) {
    keys = blocksByKindAndText(flattenOutline(outline));
    keysByOutline.set(outline, keys);
  }
  return keys;
}

export function usePageLifecycle(client: WikiClient) {
  const { t } = useTranslation();
  const session = usePageSessionPart();
  const listing = useWikiListingPart();
  const health = useHealthStatePart();
  const workflows = useWorkflowsStatePart();
  const banners = useBannersPart();
  const layout = useLayoutPart();
  const activity = useActivityPart();
  const editorRef = useRef<WikiEditor | null>(null);
  const codeBlockId = useRef<string | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const selectionFrame = useRef<number | null>(null);
  const pointerDown = useRef(false);
  const markdownTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Counts page loads: a load that a later one overtook drops its conversion.
  const loadCount = useRef(0);
  // Counts edits, so a load knows whether the page it replaces changed meanwhile.
  const editCount = useRef(0);
  // Written when the user pauses, and at once by whoever needs it sooner.
  const [editorText] = useState(() => createEditorText(() => (markdownTimer.current === null ? null : writeMarkdown())));

  const fail = (key: string, error: unknown) => banners.setErrorMessage(t(key, { error: String(error) }));

  const showNotice = (text: string) => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    banners.setNotice(text);
    noticeTimer.current = setTimeout(() => {
      noticeTimer.current = null;
      banners.setNotice(null);
    }, NOTICE_LIFETIME_MS);
  };
  const clearNotice = () => {
    if (noticeTimer.current !== null) clearTimeout(noticeTimer.current);
    noticeTimer.current = null;
    banners.setNotice(null);
  };
  const clearBanners = () => {
    banners.setErrorMessage(null);
    clearNotice();
  };

  const confirmDialog = (title: string, message: string, danger = false) =>
    new Promise<boolean>((resolve) => {
      banners.setDialogInput("");
      banners.setDialog({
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
      banners.setDialogInput(value);
      banners.setDialog({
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
    const request = banners.get().dialog;
    if (request === null) return;
    if (request.kind === "confirm") request.resolve(confirmed);
    else request.resolve(confirmed ? banners.get().dialogInput : null);
    banners.setDialog(null);
  };

  const readListing = () => Promise.all([client.root(), client.listPages(), client.stats()]);
  // The first listing is asked for as the workspace is created, not after its
  // first render: the page list is then on its way while the first screen is
  // drawn. The first reload takes it; a failure reaches that reload's caller.
  const firstListing = useRef<ReturnType<typeof readListing> | null | undefined>(undefined);
  if (firstListing.current === undefined) {
    firstListing.current = readListing();
    firstListing.current.catch(() => undefined);
  }

  // The page a listing selected itself: the list it came with is current for it.
  const selectedByListing = useRef<string | null>(null);

  const reloadWiki = async () => {
    const pending = firstListing.current ?? readListing();
    firstListing.current = null;
    const [root, pages, stats] = await pending;
    listing.setWikiRoot(root);
    // A page change reads the list again, and it mostly comes back as it was:
    // the list held is kept then, so the page tree is not built again.
    listing.setPages((current) => (sameJsonValue(current, pages) ? current : pages));
    health.setStats(stats);
    if (session.get().selectedPage === null && pages.length > 0) {
      selectedByListing.current = pages[0].id;
      session.setSelectedPage(pages[0].id);
    }
  };

  /** Whether `pageId` is the page the last listing selected, read once: that selection needs no new list. */
  const takeListingSelection = (pageId: string | null) => {
    const selected = pageId !== null && pageId === selectedByListing.current;
    selectedByListing.current = null;
    return selected;
  };

  const reloadHealth = async () => {
    const [report, stats] = await Promise.all([client.health(), client.stats()]);
    health.setHealth(report);
    health.setStats(stats);
  };

  const reloadWorkflows = async () => {
    workflows.setWorkflowTasks(await client.workflowList());
  };

  const resolveImage = (path: string) => resolveImageUrl(session.get().imageUrls, path);

  const loadPage = async (pageId: string) => {
    await loadLatest(pageId);
  };

  /** Loads the page; false when a later load overtook this one. */
  const loadLatest = async (pageId: string): Promise<boolean> => {
    const load = ++loadCount.current;
    const superseded = () => load !== loadCount.current;
    const editsBefore = editCount.current;
    activity.setBusy(true);
    clearBanners();
    try {
      // An outline the engine refuses (a page nested too deep) does not keep the page shut: it opens as text.
      let outlineFailure: string | null = null;
      const [text, outline, attachments, record] = await Promise.all([
        client.read(pageId),
        client.outline(pageId).catch((error: unknown): OutlineNode => {
          outlineFailure = String(error);
          return { block: null, children: [] };
        }),
        client.listAttachments(pageId).catch((): Attachment[] => []),
        client.getPage(pageId).catch((): Page | null => null),
        // The read view's renderer loads beside the page's first requests.
        loadPageModules(),
      ]);
      const root = listing.get().wikiRoot;
      const urls: ImageUrls = await loadImageUrls(
        (path) => client.mediaDataUrl(pageId, path),
        root,
        pageId,
        text,
        attachments.map((attachment) => attachment.relative_path),
      );
      // A page the editor cannot read still opens: as text, with the cause named.
      let parsed: ConvertedPage | null = { blocks: [], sourceById: {}, baseline: "" };
      // Too deep a page is not converted at all: the conversion's time grows with the depth.
      const plainText = outlineFailure !== null || nestingDepth(outline.children) > MAX_EDITOR_DEPTH;
      let failure: string | null = outlineFailure ?? (plainText ? tooDeepText() : null);
      if (failure === null) {
        try {
          parsed = await convertPage({ text, wikiRoot: root, pageId, imageUrls: urls }, superseded);
        } catch (error) {
          failure = String(error);
        }
      }
      // The page the user went on to owns the workspace now.
      if (parsed === null || superseded()) return false;
      // The page on screen stayed editable while this one loaded: edits made meanwhile are not dropped unasked.
      if (editCount.current !== editsBefore && !(await askToDiscard())) return false;
      if (superseded()) return false;
      const { baseline } = parsed;
      cancelMarkdown();
      session.setSelectedPage(pageId);
      layout.setExpandedDirs((dirs) => new Set([...dirs, ...foldersOf(pageId)]));
      session.setPageText(text);
      session.setImageUrls(urls);
      session.setSourceById(parsed.sourceById);
      session.setInitialBlocks(parsed.blocks);
      session.setContentHash(record?.content_hash ?? "");
      session.setBaselineMarkdown(baseline);
      editorText.set(baseline);
      session.setDirty(false);
      session.setOutline(outline);
      session.setAttachments(attachments);
      session.setSelectedBlockId(flattenOutline(outline)[0]?.id ?? null);
      session.setEditorFailure(failure);
      session.setPlainText(plainText);
      if (failure !== null) reportEditorFailure(pageId, failure);
      session.setEditorRevision((revision) => revision + 1);
    } catch (error) {
      fail("wiki.errors.openPage", error);
      // The page is gone from the back end's index too; the list follows.
      if (isMissingPageFile(error)) await reloadWiki().catch(() => undefined);
    } finally {
      if (!superseded()) activity.setBusy(false);
    }
    return !superseded();
  };

  const reportEditorFailure = (pageId: string, cause: string) =>
    banners.setErrorMessage(t("wiki.errors.editorFailed", { page: pageId, error: cause }));

  /** The editor failed while showing the open page: it is shown as text from now on. */
  const onEditorFailure = (error: Error) => {
    const cause = error.message || String(error);
    session.setEditorFailure(cause);
    reportEditorFailure(session.get().selectedPage ?? "", cause);
  };

  const askToDiscard = () =>
    confirmDialog(
      t("wiki.dialogs.unsavedTitle"),
      t("wiki.dialogs.discardChanges", { page: session.get().selectedPage ?? "" }),
      true,
    );

  const confirmDiscardChanges = async () => !settleChanges() || askToDiscard();

  const openPage = async (pageId: string) => {
    const { selectedPage } = session.get();
    // Settled once, before either question: a pending comparison may clear the flag.
    const dirty = settleChanges();
    if (pageId === selectedPage && dirty) {
      // Reopening the page being edited must not drop the edits.
      layout.setView("editor");
      return true;
    }
    if (pageId !== selectedPage && dirty && !(await askToDiscard())) return false;
    if (!(await loadLatest(pageId))) return false;
    layout.setView("editor");
    return true;
  };

  const focusBlock = (blockId: string) => {
    session.setSelectedBlockId(blockId);
    session.setFocusBlockId(blockId);
    layout.setView("editor");
  };

  const openBlock = async (pageId: string, blockId: string) => {
    if (await openPage(pageId)) focusBlock(blockId);
  };

  const editorDocument = () => (editorRef.current?.document ?? []) as unknown as EditorBlock[];

  // A change costs no more on a long page than on a short one: the first
  // edit marks the page at once (it is never swallowed), and the whole
  // Markdown is written and compared with the loaded text once the user
  // pauses, which is when an edit back to the loaded text clears the mark.
  const onEditorChange = () => {
    scheduleSelectionSync();
    if (editorRef.current === null) return;
    editCount.current++;
    // Set only when it changes: a keystroke then renders nothing of the workspace.
    if (!session.get().dirty) session.setDirty(true);
    cancelMarkdown();
    markdownTimer.current = setTimeout(writeMarkdown, MARKDOWN_PAUSE_MS);
  };

  function cancelMarkdown() {
    if (markdownTimer.current !== null) clearTimeout(markdownTimer.current);
    markdownTimer.current = null;
  }

  /** The editor's Markdown now; `dirty` := it differs from what was loaded. Null when it cannot be written. */
  function writeMarkdown(): string | null {
    cancelMarkdown();
    try {
      const markdown = serializeWikiBlocks(editorDocument(), session.get().sourceById);
      editorText.set(markdown);
      session.setDirty(markdown !== session.get().baselineMarkdown);
      return markdown;
    } catch {
      editorText.set("");
      return null;
    }
  }

  /** Whether the page has unsaved changes, with a pending comparison done first. */
  function settleChanges(): boolean {
    if (markdownTimer.current === null) return session.get().dirty;
    writeMarkdown();
    return session.get().dirty;
  }

  const savePage = async () => {
    const { selectedPage: page, outline } = session.get();
    // Without an editor holding this page there is nothing to save, and
    // writing its empty document would wipe the page.
    if (page === null || outline === null || session.get().editorFailure !== null || editorRef.current === null) {
      return false;
    }
    activity.setSaving(true);
    clearBanners();
    try {
      const kept = session.get().contentHash;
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
      const markdown = serializeWikiBlocks(editorDocument(), session.get().sourceById);
      const content = reattachFrontMatter(session.get().pageText, markdown);
      await client.write(page, content, expectedHash);
      // The kept hash follows our own write, so a failed anchoring step
      // does not make the next save meet this write as an outside change.
      const written = await client.getPage(page).catch(() => null);
      if (written !== null) session.setContentHash(written.content_hash);
      await client.assignAnchors(page);
      await loadPage(page);
      await reloadWiki();
      return true;
    } catch (error) {
      fail("wiki.errors.save", error);
      return false;
    } finally {
      activity.setSaving(false);
    }
  };

  const applyEditorBlock = (block: EditorBlockLike) => {
    session.setCurrentBlockType(block.type);
    if (block.type === "codeBlock") {
      codeBlockId.current = block.id;
      session.setCodeLanguage(codeLanguageOf(block));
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
      session.setCurrentBlockType(null);
      return;
    }
    applyEditorBlock(block);
    if (block.id.startsWith("b-")) {
      session.setSelectedBlockId(block.id);
      return;
    }
    const text = editorPlainText(block).trim();
    const byKey = outlineKeys(session.get().outline);
    session.setSelectedBlockId(text === "" ? null : (byKey.get(kindAndTextKey(indexKind(block.type), text))?.id ?? null));
  };

  const findEditorBlock = (blockId: string) =>
    findInTree(editorDocument() as unknown as EditorBlockLike[], blockId);

  const selectBlockFromElement = (element: Element | null) => {
    const holder = element?.closest("[data-id]");
    const id = holder?.getAttribute("data-id");
    const block = id ? findEditorBlock(id) : null;
    if (!block) return false;
    applyEditorBlock(block);
    if (block.id.startsWith("b-")) session.setSelectedBlockId(block.id);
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
    cancelMarkdown();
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
    takeListingSelection,
    reloadHealth,
    reloadWorkflows,
    resolveImage,
    loadPage,
    confirmDiscardChanges,
    openPage,
    focusBlock,
    openBlock,
    onEditorChange,
    settleChanges,
    editorText,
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
