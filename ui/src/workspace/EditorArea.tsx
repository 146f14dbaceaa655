// The editor view as the workspace shows it: the open page's editor with its
// tools, or the prompt to pick a page, and the scroll to a block marked for
// focus once its element is there.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { WikiEditor } from "../editor/schema";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import type { Shell } from "../shell";
import type { WikiClient } from "../wikiClient";
import { EditorPanel } from "./EditorPanel";
import type { ImageUrls } from "./images";
import { flattenOutline } from "./outline";
import { useActivity } from "./state/activityState";
import { useLayout } from "./state/layoutState";
import { usePageSession, usePageSessionPart, useResolveImage } from "./state/pageSession";
import { useWikiListing } from "./state/wikiListing";
import type { PageCommands } from "./usePageCommands";
import type { PageLifecycle } from "./usePageLifecycle";

const FOCUS_WAIT_MS = 80;
const FOCUS_HIGHLIGHT_MS = 1800;

interface EditorAreaProps {
  client: WikiClient;
  shell: Shell;
  page: PageLifecycle;
  commands: PageCommands;
}

export function EditorArea({ client, shell, page, commands }: EditorAreaProps) {
  const { t } = useTranslation();
  const session = usePageSessionPart();
  const state = usePageSession(
    "selectedPage",
    "outline",
    "pageText",
    "initialBlocks",
    "sourceById",
    "imageUrls",
    "editorFailure",
    "attachments",
    "selectedBlockId",
    "currentBlockType",
    "codeLanguage",
    "focusBlockId",
    "editorRevision",
  );
  const { wikiRoot, pages } = useWikiListing("wikiRoot", "pages");
  const { view } = useLayout("view");
  const { busy, saving, syncing, reindexing } = useActivity("busy", "saving", "syncing", "reindexing");
  const [editor, setEditor] = useState<WikiEditor | null>(null);
  const suggestionBlockId = useRef<string | null>(null);

  const resolveImage = useResolveImage();
  const outlineBlocks = useMemo(() => flattenOutline(state.outline), [state.outline]);
  const outlineBlock = outlineBlocks.find((block) => block.id === state.selectedBlockId) ?? null;

  useEffect(() => {
    const id = state.focusBlockId;
    if (id === null || view !== "editor") return;
    const wait = setTimeout(() => {
      const element = document.querySelector(`.wiki-blocknote [data-id="${CSS.escape(id)}"]`);
      if (!element) return;
      element.scrollIntoView({ block: "center", behavior: "smooth" });
      element.classList.add("wiki-focused-block");
      setTimeout(() => element.classList.remove("wiki-focused-block"), FOCUS_HIGHLIGHT_MS);
      session.setFocusBlockId(null);
    }, FOCUS_WAIT_MS);
    return () => clearTimeout(wait);
  }, [state.focusBlockId, view, state.editorRevision, state.selectedBlockId, editor]);

  const onEditorReady = useCallback((next: WikiEditor | null) => {
    page.editorRef.current = next;
    setEditor(next);
  }, []);

  const tools: EditorToolContext = {
    editor,
    pageId: state.selectedPage ?? "",
    wikiRoot,
    pages,
    outlineBlocks,
    pageText: state.pageText,
    editorText: page.editorText,
    attachments: state.attachments,
    imageUrls: state.imageUrls,
    currentBlockType: state.currentBlockType,
    selectedBlockId: state.selectedBlockId,
    codeLanguage: state.codeLanguage,
    codeBlockId: page.codeBlockId,
    suggestionBlockId,
    client,
    shell,
    // A new list is judged against the text as it is now, an edit not yet written included.
    setAttachments: (attachments) => {
      page.editorText.now();
      session.setAttachments(attachments);
    },
    setCodeLanguage: session.setCodeLanguage,
    codeBlockApplied: (blockId: string) => {
      session.setCurrentBlockType("codeBlock");
      if (blockId.startsWith("b-")) session.setSelectedBlockId(blockId);
    },
    storeImageUrls: (entries: ImageUrls) => session.setImageUrls((urls) => ({ ...urls, ...entries })),
    confirmDialog: page.confirmDialog,
    promptDialog: page.promptDialog,
    confirmDiscardChanges: page.confirmDiscardChanges,
    loadPage: page.loadPage,
    onEditorChange: page.onEditorChange,
    syncSelectedBlockFromEditor: page.syncSelectedBlockFromEditor,
    findEditorBlock: page.findEditorBlock,
    resolveImage,
    fail: page.fail,
    showNotice: page.showNotice,
    clearBanners: page.clearBanners,
  };

  return (
    <div className="wiki-editor-panel" data-testid="wiki-editor-panel" hidden={view !== "editor"}>
      {state.selectedPage === null || state.outline === null ? (
        <p className="wiki-empty">{t("wiki.selectOrCreatePage")}</p>
      ) : (
        <EditorPanel
          tools={tools}
          editorRevision={state.editorRevision}
          initialBlocks={state.initialBlocks}
          sourceById={state.sourceById}
          pageText={state.pageText}
          editorFailure={state.editorFailure}
          onEditorFailure={page.onEditorFailure}
          selectedBlockLabel={outlineBlock?.id ?? null}
          indexedBlocks={outlineBlocks.length}
          saving={saving}
          busy={busy}
          syncing={syncing}
          reindexing={reindexing}
          onEditorReady={onEditorReady}
          onEditorChange={page.onEditorChange}
          onSelectionChange={page.scheduleSelectionSync}
          onEditorMouseDown={() => (page.pointerDown.current = true)}
          onEditorMouseUp={(event) => {
            page.pointerDown.current = false;
            if (!page.selectBlockFromElement(event.target as Element)) {
              setTimeout(page.syncSelectedBlockFromEditor, 0);
            }
          }}
          onEditorKeyUp={() => setTimeout(page.syncSelectedBlockFromEditor, 0)}
          onSave={() => void page.savePage()}
          onRename={() => void commands.renameSelectedPage()}
          onDelete={() => void commands.deleteSelectedPage()}
          onSync={() => void commands.reindexWiki(false)}
          onReindex={() => void commands.reindexWiki(true)}
        />
      )}
    </div>
  );
}
