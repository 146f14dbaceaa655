// The application's one screen: the page tree and page commands in the
// sidebar, search in the header, the editor and read views of the open page,
// the banners and the shared dialog. Later panels (graph, review, inspector,
// health, AI Organize, Ask) work on the same state through the operations
// this screen provides in its context.
import { BookOpenText, GitBranch, ListChecks, PanelLeftOpen, PenLine } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { AskPanel } from "../ask/AskPanel";
import { resolvePageLink } from "../dialect/pageLinks";
import { BlockInspector } from "../review/BlockInspector";
import { ReviewPanel } from "../review/ReviewPanel";
import type { WikiEditor } from "../editor/schema";
import { GraphTab } from "../graph/GraphTab";
import { useGraphView } from "../graph/useGraphView";
import { shell as defaultShell, type Shell } from "../shell";
import { WorkflowPanel } from "../organize/WorkflowPanel";
import { wikiClient as defaultClient, type WikiClient } from "../wikiClient";
import { HealthPanel } from "../health/HealthPanel";
import { EditorPanel } from "./EditorPanel";
import type { EditorToolContext } from "../editorTools/editorToolContext";
import { resolveImageUrl, type ImageUrls } from "./images";
import { flattenOutline } from "./outline";
import { PageTreePanel } from "./PageTreePanel";
import { PanelBoundary } from "./PanelBoundary";
import { ReadPanel, type HostActions } from "./ReadPanel";
import { SearchResults } from "./SearchResults";
import { SharedDialog } from "./SharedDialog";
import { Sidebar } from "./Sidebar";
import { usePageCommands } from "./usePageCommands";
import { usePageLifecycle } from "./usePageLifecycle";
import { useWorkspaceState, type View } from "./workspaceState";
import { writeStoredLayout } from "./storage";
import { WorkspaceContext, type WorkspaceContextValue } from "./workspaceContext";
import { WorkspaceHeader } from "./WorkspaceHeader";
import "./workspace.css";

const FOCUS_WAIT_MS = 80;
const FOCUS_HIGHLIGHT_MS = 1800;

export interface WikiWorkspaceProps {
  hostActions?: HostActions;
  /** Stand-ins for tests; the application passes none. */
  client?: WikiClient;
  shell?: Shell;
}

const viewTabs: { key: View; icon: typeof PenLine; label: string }[] = [
  { key: "editor", icon: PenLine, label: "wiki.tabs.editor" },
  { key: "read", icon: BookOpenText, label: "wiki.tabs.read" },
  { key: "graph", icon: GitBranch, label: "wiki.tabs.graph" },
  { key: "review", icon: ListChecks, label: "wiki.tabs.review" },
];

export function WikiWorkspace({ hostActions, client = defaultClient, shell = defaultShell }: WikiWorkspaceProps) {
  const { t, i18n } = useTranslation();
  const { state, set, live } = useWorkspaceState();
  const page = usePageLifecycle(client, live, set);
  const commands = usePageCommands(client, live, set, page, shell);
  const graphView = useGraphView(client, live, set, page);
  const [editor, setEditor] = useState<WikiEditor | null>(null);
  const suggestionBlockId = useRef<string | null>(null);

  const resolveImage = useCallback((path: string) => resolveImageUrl(state.imageUrls, path), [state.imageUrls]);
  const outlineBlocks = useMemo(() => flattenOutline(state.outline), [state.outline]);
  const outlineBlock = outlineBlocks.find((block) => block.id === state.selectedBlockId) ?? null;
  const indexing = state.syncing || state.reindexing;

  // Start-up: layout written back, listeners registered, the three loads.
  useEffect(() => {
    const release = () => (page.pointerDown.current = false);
    const mathUpdated = () => page.onEditorChange();
    window.addEventListener("mouseup", release);
    window.addEventListener("pointerup", release);
    window.addEventListener("wiki-inline-math-updated", mathUpdated);
    void page.reloadHealth().catch(() => {});
    void page.reloadWorkflows().catch(() => {});
    return () => {
      window.removeEventListener("mouseup", release);
      window.removeEventListener("pointerup", release);
      window.removeEventListener("wiki-inline-math-updated", mathUpdated);
      page.dispose();
    };
  }, []);

  useEffect(() => {
    writeStoredLayout({
      sidebarOpen: state.sidebarOpen,
      pageTreeOpen: state.pageTreeOpen,
      workflowPanelOpen: state.workflowPanelOpen,
      askPanelOpen: state.askPanelOpen,
      graphZoom: state.graphZoom,
      graphPan: state.graphPan,
    });
  }, [state.sidebarOpen, state.pageTreeOpen, state.workflowPanelOpen, state.askPanelOpen, state.graphZoom, state.graphPan]);

  // The page list and counts follow every page change and language change.
  useEffect(() => {
    page.reloadWiki().catch((error) => page.fail("wiki.errors.loadWiki", error));
  }, [state.selectedPage, i18n.language]);

  // A selected page without a loaded outline is opened; a failed load is not
  // retried until the selection, the root or the language changes.
  const attempted = useRef<string | null>(null);
  useEffect(() => {
    const key = `${state.selectedPage}\n${state.wikiRoot}\n${i18n.language}`;
    if (state.selectedPage === null || state.outline !== null) {
      // A page is open, or none is selected: the next selection is tried afresh.
      attempted.current = null;
      return;
    }
    if (attempted.current === key) return;
    attempted.current = key;
    void page.loadPage(state.selectedPage);
  }, [state.selectedPage, state.outline, state.wikiRoot, i18n.language]);

  // Scrolling to a block marked for focus, once its element is there.
  useEffect(() => {
    const id = state.focusBlockId;
    if (id === null || state.view !== "editor") return;
    const wait = setTimeout(() => {
      const element = document.querySelector(`.wiki-blocknote [data-id="${CSS.escape(id)}"]`);
      if (!element) return;
      element.scrollIntoView({ block: "center", behavior: "smooth" });
      element.classList.add("wiki-focused-block");
      setTimeout(() => element.classList.remove("wiki-focused-block"), FOCUS_HIGHLIGHT_MS);
      set.setFocusBlockId(null);
    }, FOCUS_WAIT_MS);
    return () => clearTimeout(wait);
  }, [state.focusBlockId, state.view, state.editorRevision, state.selectedBlockId, editor]);

  const onEditorReady = useCallback((next: WikiEditor | null) => {
    page.editorRef.current = next;
    setEditor(next);
  }, []);

  const readHandlers = {
    openBlockRef: (blockId: string) => {
      set.setGraphFocusId(blockId);
      client.getBlock(blockId, false).then(
        (block) => page.openBlock(String(block.page_id), String(block.id)),
        () => set.setErrorMessage(t("wiki.errors.openGraphNode", { id: blockId })),
      );
    },
    openPageLink: (target: string) => {
      const found = resolvePageLink(live.current.pages, target);
      if (found !== null) void page.openPage(found);
      else set.setErrorMessage(t("wiki.errors.pageNotFound", { page: target }));
    },
    openWebUrl: (url: string) => hostActions?.openBrowserUrl?.(url),
  };

  const tools: EditorToolContext = {
    editor,
    pageId: state.selectedPage ?? "",
    wikiRoot: state.wikiRoot,
    pages: state.pages,
    outlineBlocks,
    pageText: state.pageText,
    currentMarkdown: state.currentMarkdown,
    attachments: state.attachments,
    imageUrls: state.imageUrls,
    currentBlockType: state.currentBlockType,
    selectedBlockId: state.selectedBlockId,
    codeLanguage: state.codeLanguage,
    codeBlockId: page.codeBlockId,
    suggestionBlockId,
    client,
    shell,
    setAttachments: set.setAttachments,
    setCodeLanguage: set.setCodeLanguage,
    codeBlockApplied: (blockId: string) => {
      set.setCurrentBlockType("codeBlock");
      if (blockId.startsWith("b-")) set.setSelectedBlockId(blockId);
    },
    storeImageUrls: (entries: ImageUrls) => set.setImageUrls((urls) => ({ ...urls, ...entries })),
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

  const context: WorkspaceContextValue = {
    state,
    openPage: page.openPage,
    openBlock: page.openBlock,
    focusBlock: page.focusBlock,
    loadPage: page.loadPage,
    reloadWiki: page.reloadWiki,
    reloadHealth: page.reloadHealth,
    reloadWorkflows: page.reloadWorkflows,
    savePage: page.savePage,
    confirmDialog: page.confirmDialog,
    promptDialog: page.promptDialog,
    confirmDiscardChanges: page.confirmDiscardChanges,
    searchForTarget: commands.searchForTarget,
    openGraphAtReference: graphView.openGraphAtReference,
    fail: page.fail,
    showNotice: page.showNotice,
    set,
  };

  const resultsOpen = state.pageHits.length > 0 || state.blockHits.length > 0;

  return (
    <WorkspaceContext.Provider value={context}>
      <div className="wiki-tab" data-testid="wiki-tab">
        <WorkspaceHeader
          wikiRoot={state.wikiRoot}
          dirty={state.dirty}
          searchText={state.searchText}
          stats={state.stats}
          onSearchText={commands.changeSearchText}
          onSearch={() => void commands.runSearch()}
          onClear={commands.clearSearch}
          results={
            resultsOpen && (
              <PanelBoundary resetKey={state.searchText}>
                <SearchResults
                  pageHits={state.pageHits}
                  blockHits={state.blockHits}
                  searchText={state.searchText}
                  searchLimit={state.searchLimit}
                  searchNextLimit={state.searchNextLimit}
                  searchHasMore={state.searchHasMore}
                  onClose={commands.closeSearch}
                  onOpenPage={(id) => void commands.openPageResult(id)}
                  onOpenBlock={(id, blockId) => void commands.openBlockResult(id, blockId)}
                  onLoadMore={() => void commands.loadMoreResults()}
                />
              </PanelBoundary>
            )
          }
        />
        {state.errorMessage !== null && (
          <div className="wiki-banner wiki-banner-error" role="alert" data-testid="wiki-error-banner">
            <span data-testid="wiki-error-message">{state.errorMessage}</span>
            <button type="button" onClick={() => set.setErrorMessage(null)}>
              {t("wiki.dismiss")}
            </button>
          </div>
        )}
        {state.notice !== null && (
          <div className="wiki-banner wiki-banner-notice" role="status" data-testid="wiki-notice-banner">
            <span data-testid="wiki-notice-message">{state.notice}</span>
            <button type="button" onClick={page.clearNotice}>
              {t("wiki.dismiss")}
            </button>
          </div>
        )}
        <div className="wiki-body">
          <Sidebar
            open={state.sidebarOpen}
            busy={state.busy}
            indexing={indexing}
            onCollapse={() => set.setSidebarOpen(false)}
            onRefresh={() => void commands.reindexWiki(false)}
            onCreatePage={() => void commands.createPage()}
            onDailyNote={() => void commands.createDailyNote()}
            onImportFile={() => void commands.importFile()}
            workflowPanel={
              <PanelBoundary>
                <WorkflowPanel client={client} shell={shell} />
              </PanelBoundary>
            }
            askPanel={
              <PanelBoundary>
                <AskPanel client={client} />
              </PanelBoundary>
            }
            pageTree={
              <PanelBoundary resetKey={state.pages}>
                <PageTreePanel
                  pages={state.pages}
                  open={state.pageTreeOpen}
                  busy={state.busy}
                  indexing={indexing}
                  syncing={state.syncing}
                  selectedPage={state.selectedPage}
                  expandedDirs={state.expandedDirs}
                  onToggleOpen={() => set.setPageTreeOpen((open) => !open)}
                  onRefresh={() => void commands.reindexWiki(false)}
                  onToggleDir={commands.toggleDir}
                  onOpenPage={(id) => void page.openPage(id)}
                />
              </PanelBoundary>
            }
          />
          <div className="wiki-main">
            <div className="wiki-view-tabs" data-testid="wiki-view-tabs">
              {!state.sidebarOpen && (
                <button
                  type="button"
                  data-testid="wiki-sidebar-expand-button"
                  title={t("wiki.expandSidebar")}
                  onClick={() => set.setSidebarOpen(true)}
                >
                  <PanelLeftOpen size={14} />
                </button>
              )}
              {viewTabs.map(({ key, icon: Icon, label }) => (
                <button
                  type="button"
                  key={key}
                  data-testid={`wiki-view-tab-${key}`}
                  className={state.view === key ? "wiki-view-tab-active" : undefined}
                  // The Graph tab loads the whole wiki on every click and sets the view itself.
                  onClick={() => (key === "graph" ? void graphView.openGraph("global") : set.setView(key))}
                >
                  <Icon size={14} />
                  {t(label)}
                </button>
              ))}
            </div>
            <div className="wiki-view">
              <div className="wiki-editor-panel" data-testid="wiki-editor-panel" hidden={state.view !== "editor"}>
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
                    dirty={state.dirty}
                    saving={state.saving}
                    busy={state.busy}
                    syncing={state.syncing}
                    reindexing={state.reindexing}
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
              {state.view === "read" && (
                <PanelBoundary resetKey={state.pageText}>
                  <ReadPanel
                    pageText={state.pageText}
                    wikiRoot={state.wikiRoot}
                    pageId={state.selectedPage}
                    resolveImage={resolveImage}
                    handlers={readHandlers}
                  />
                </PanelBoundary>
              )}
              {state.view === "graph" && (
                <PanelBoundary resetKey={state.graphFocusId}>
                  <GraphTab view={graphView} state={state} set={set} />
                </PanelBoundary>
              )}
              <PanelBoundary resetKey={state.view}>
                <ReviewPanel client={client} />
              </PanelBoundary>
            </div>
          </div>
          <aside className="wiki-inspector" data-testid="wiki-inspector">
            <PanelBoundary resetKey={state.selectedBlockId}>
              <BlockInspector client={client} shell={shell} />
            </PanelBoundary>
            <PanelBoundary resetKey={state.health}>
              <HealthPanel
                client={client}
                setBusy={set.setBusy}
                setErrorMessage={set.setErrorMessage}
                clearBanners={page.clearBanners}
              />
            </PanelBoundary>
          </aside>
        </div>
        {state.dialog !== null && (
          <SharedDialog
            request={state.dialog}
            input={state.dialogInput}
            onInput={set.setDialogInput}
            onAnswer={page.answerDialog}
          />
        )}
      </div>
    </WorkspaceContext.Provider>
  );
}
