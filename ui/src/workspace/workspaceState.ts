// The state of the workspace screen: everything the user sees, as component
// state, plus a ref that always holds the latest values, so that an operation
// that awaits reads what is current when it resumes, not what was rendered
// when it started.
import { useRef, useState } from "react";
import type { EditorBlock, SourceMap } from "../dialect/blockTypes";
import type { Attachment, Page, SearchHit, WikiHealthReport, WikiStats, WikiWorkflowTask } from "../wikiClient";
import type { ImageUrls } from "./images";
import type { OutlineNode } from "./outline";
import type { DialogRequest } from "./SharedDialog";
import { readStoredLayout, type GraphPan } from "./storage";

export type View = "editor" | "read" | "graph" | "review";

export type { Attachment } from "../wikiClient";

function useField<T>(initial: T | (() => T)) {
  return useState<T>(initial);
}

export function useWorkspaceState() {
  const [stored] = useState(readStoredLayout);
  const [wikiRoot, setWikiRoot] = useField("");
  const [pages, setPages] = useField<Page[]>([]);
  const [selectedPage, setSelectedPage] = useField<string | null>(null);
  const [outline, setOutline] = useField<OutlineNode | null>(null);
  const [pageText, setPageText] = useField("");
  const [initialBlocks, setInitialBlocks] = useField<EditorBlock[]>([]);
  const [currentMarkdown, setCurrentMarkdown] = useField("");
  const [baselineMarkdown, setBaselineMarkdown] = useField("");
  const [sourceById, setSourceById] = useField<SourceMap>({});
  const [imageUrls, setImageUrls] = useField<ImageUrls>({});
  const [contentHash, setContentHash] = useField("");
  const [dirty, setDirty] = useField(false);
  // Why the editor cannot show the open page; the page is then shown as text.
  const [editorFailure, setEditorFailure] = useField<string | null>(null);
  const [attachments, setAttachments] = useField<Attachment[]>([]);
  const [selectedBlockId, setSelectedBlockId] = useField<string | null>(null);
  const [currentBlockType, setCurrentBlockType] = useField<string | null>(null);
  const [codeLanguage, setCodeLanguage] = useField("text");
  const [focusBlockId, setFocusBlockId] = useField<string | null>(null);
  const [health, setHealth] = useField<WikiHealthReport | null>(null);
  const [stats, setStats] = useField<WikiStats | null>(null);
  const [workflowTasks, setWorkflowTasks] = useField<WikiWorkflowTask[]>([]);
  const [workflowPanelOpen, setWorkflowPanelOpen] = useField(stored.workflowPanelOpen);
  const [askPanelOpen, setAskPanelOpen] = useField(stored.askPanelOpen);
  const [graphFocusId, setGraphFocusId] = useField<string | null>(null);
  const [graphZoom, setGraphZoom] = useField(stored.graphZoom);
  const [graphPan, setGraphPan] = useField<GraphPan>(stored.graphPan);
  const [view, setView] = useField<View>("editor");
  const [searchText, setSearchText] = useField("");
  const [pageHits, setPageHits] = useField<Page[]>([]);
  const [blockHits, setBlockHits] = useField<SearchHit[]>([]);
  const [searchLimit, setSearchLimit] = useField(50);
  const [searchHasMore, setSearchHasMore] = useField(false);
  const [editorRevision, setEditorRevision] = useField(0);
  const [sidebarOpen, setSidebarOpen] = useField(stored.sidebarOpen);
  const [pageTreeOpen, setPageTreeOpen] = useField(stored.pageTreeOpen);
  const [expandedDirs, setExpandedDirs] = useField<ReadonlySet<string>>(new Set());
  const [busy, setBusy] = useField(false);
  const [saving, setSaving] = useField(false);
  const [syncing, setSyncing] = useField(false);
  const [reindexing, setReindexing] = useField(false);
  const [errorMessage, setErrorMessage] = useField<string | null>(null);
  const [notice, setNotice] = useField<string | null>(null);
  const [dialog, setDialog] = useField<DialogRequest | null>(null);
  const [dialogInput, setDialogInput] = useField("");

  const state = {
    wikiRoot, pages, selectedPage, outline, pageText, initialBlocks, currentMarkdown, baselineMarkdown,
    sourceById, imageUrls, contentHash, dirty, editorFailure, attachments, selectedBlockId, currentBlockType, codeLanguage,
    focusBlockId, health, stats, workflowTasks, workflowPanelOpen, askPanelOpen, graphFocusId, graphZoom,
    graphPan, view, searchText, pageHits, blockHits, searchLimit, searchHasMore, editorRevision, sidebarOpen,
    pageTreeOpen, expandedDirs, busy, saving, syncing, reindexing, errorMessage, notice, dialog, dialogInput,
  };
  const set = {
    setWikiRoot, setPages, setSelectedPage, setOutline, setPageText, setInitialBlocks, setCurrentMarkdown,
    setBaselineMarkdown, setSourceById, setImageUrls, setContentHash, setDirty, setEditorFailure, setAttachments,
    setSelectedBlockId, setCurrentBlockType, setCodeLanguage, setFocusBlockId, setHealth, setStats,
    setWorkflowTasks, setWorkflowPanelOpen, setAskPanelOpen, setGraphFocusId, setGraphZoom, setGraphPan,
    setView, setSearchText, setPageHits, setBlockHits, setSearchLimit, setSearchHasMore, setEditorRevision,
    setSidebarOpen, setPageTreeOpen, setExpandedDirs, setBusy, setSaving, setSyncing, setReindexing,
    setErrorMessage, setNotice, setDialog, setDialogInput,
  };
  const live = useRef(state);
  live.current = state;
  return { state, set, live };
}

export type WorkspaceState = ReturnType<typeof useWorkspaceState>["state"];
export type WorkspaceSetters = ReturnType<typeof useWorkspaceState>["set"];
export type LiveState = ReturnType<typeof useWorkspaceState>["live"];
