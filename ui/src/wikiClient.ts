// The one object through which the screens call the wiki commands. Each
// method puts its parameters under the command's argument keys, fills the
// listed defaults and hands the call to the transport unchanged: no checks,
// no conversion, no caching. A key whose value is undefined is left out of
// the request, so the back end treats it as absent.
import { invoke, type CommandArgs, type Invoke } from "./ipc";

/** Records are passed through as the back end sends them (snake_case keys). */
export type WikiRecord = Record<string, unknown>;

/** The page record's fields that the screens read. */
export interface Page {
  id: string;
  title: string;
  kind: string;
  content_hash: string;
  has_unanchored_blocks: boolean;
}

/**
 * Whether a failed read says the page's file is gone (deleted outside the
 * application). The back end takes such a page out of its index as it
 * answers, so the page list the screens hold is stale from then on.
 */
export function isMissingPageFile(error: unknown): boolean {
  return /^Failed to read .+: No such file or directory \(os error 2\)$/.test(String(error));
}

function call<T>(send: Invoke, command: string, args: CommandArgs = {}): Promise<T> {
  const present: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) present[key] = value;
  }
  return send<T>(command, present);
}

export function createWikiClient(send: Invoke) {
  const c = <T = unknown>(command: string, args?: CommandArgs) => call<T>(send, command, args);
  return {
    root: () => c<string>("wiki_root"),
    list: (path: string) => c<WikiRecord[]>("wiki_list", { path }),
    listPages: () => c<Page[]>("wiki_list_pages"),
    getPage: (page: string) => c<Page>("wiki_get_page", { page }),
    read: (page: string) => c<string>("wiki_read", { page }),
    write: (page: string, content: string, expectedHash?: string) =>
      c<null>("wiki_write", { page, content, expectedHash }),
    replacePage: (page: string, content: string, expectedHash?: string) =>
      c<null>("wiki_replace_page", { page, content, expectedHash }),
    outline: (page: string) => c<WikiRecord>("wiki_outline", { page }),
    getBlock: (id: string, includeSubtree: boolean = true) =>
      c<WikiRecord>("wiki_get_block", { id, includeSubtree }),
    search: (query: WikiRecord) => c<WikiRecord[]>("wiki_search", { query }),
    searchUnified: (query: WikiRecord) => c<WikiRecord>("wiki_search_unified", { query }),
    ask: (question: string, limit: number = 8) => c<WikiRecord>("wiki_ask", { question, limit }),
    backlinks: (target: string) => c<WikiRecord[]>("wiki_backlinks", { target }),
    deadRefs: () => c<WikiRecord[]>("wiki_dead_refs"),
    health: () => c<WikiRecord>("wiki_health"),
    orphans: (limit: number = 100) => c<WikiRecord[]>("wiki_orphans", { limit }),
    duplicateAnchors: () => c<WikiRecord[]>("wiki_duplicate_anchors"),
    ambiguousLinks: () => c<WikiRecord[]>("wiki_ambiguous_links"),
    unanchoredPages: () => c<WikiRecord[]>("wiki_unanchored_pages"),
    queryProperties: (filters: WikiRecord[]) => c<WikiRecord[]>("wiki_query_properties", { filters }),
    graph: (scope?: string) => c<WikiRecord>("wiki_graph", { scope }),
    neighbors: (id: string, depth: number = 2, limit: number = 120) =>
      c<WikiRecord>("wiki_neighbors", { id, depth, limit }),
    reviewQueue: (status?: string) => c<WikiRecord[]>("wiki_review_queue", { status }),
    reviewHistory: (blockId: string) => c<WikiRecord[]>("wiki_review_history", { blockId }),
    writeBlock: (op: WikiRecord) => c<WikiRecord>("wiki_write_block", { op }),
    updateBlock: (op: WikiRecord) => c<WikiRecord>("wiki_update_block", { op }),
    deleteBlock: (op: WikiRecord) => c<WikiRecord>("wiki_delete_block", { op }),
    moveBlock: (op: WikiRecord) => c<WikiRecord>("wiki_move_block", { op }),
    renamePage: (from: string, to: string) => c<WikiRecord>("wiki_rename_page", { from, to }),
    deletePage: (page: string) => c<WikiRecord>("wiki_delete_page", { page }),
    assignAnchors: (page: string) => c<null>("wiki_assign_anchors", { page }),
    rewriteRef: (from: string, to: string) => c<number>("wiki_rewrite_ref", { from, to }),
    setMeta: (blockId: string, update: WikiRecord) =>
      c<null>("wiki_set_block_meta", { blockId, update }),
    setProperty: (blockId: string, key: string, value?: string) =>
      c<null>("wiki_set_property", { blockId, key, value }),
    attachMedia: (page: string, sourcePath: string) =>
      c<WikiRecord>("wiki_attach_media", { page, sourcePath }),
    attachMediaBytes: (page: string, fileName: string, bytes: number[]) =>
      c<WikiRecord>("wiki_attach_media_bytes", { page, fileName, bytes }),
    listAttachments: (page: string) => c<WikiRecord[]>("wiki_list_attachments", { page }),
    mediaDataUrl: (page: string, path: string) =>
      c<WikiRecord>("wiki_media_data_url", { page, path }),
    deleteAttachment: (page: string, relativePath: string) =>
      c<null>("wiki_delete_attachment", { page, relativePath }),
    renameAttachment: (page: string, relativePath: string, newName: string) =>
      c<WikiRecord>("wiki_rename_attachment", { page, relativePath, newName }),
    fixDuplicateAnchor: (anchor: string) => c<WikiRecord>("wiki_fix_duplicate_anchor", { anchor }),
    reindex: (full: boolean = false) => c<WikiRecord>("wiki_reindex", { full }),
    stats: () => c<WikiRecord>("wiki_stats"),
    newDaily: (content?: string) => c<string>("wiki_new_daily", { content }),
    import: (sourcePath: string) => c<WikiRecord>("wiki_import", { sourcePath }),
    ingest: (sourcePath: string) => c<WikiRecord>("wiki_ingest", { sourcePath }),
    ingestStart: (sourcePath: string, instructions?: string, autoApply: boolean = false) =>
      c<WikiRecord>("wiki_ingest_start", { sourcePath, instructions, autoApply }),
    maintenanceStart: (
      instructions?: string,
      autoApply: boolean = false,
      fullReindex: boolean = false,
    ) => c<WikiRecord>("wiki_maintenance_start", { instructions, autoApply, fullReindex }),
    workflowList: (limit: number = 50) => c<WikiRecord[]>("wiki_workflow_list", { limit }),
    workflowStatus: (taskId: string) => c<WikiRecord>("wiki_workflow_status", { taskId }),
    workflowApply: (taskId: string) => c<WikiRecord>("wiki_workflow_apply", { taskId }),
    workflowCancel: (taskId: string) => c<WikiRecord>("wiki_workflow_cancel", { taskId }),
    workflowResume: (taskId: string) => c<WikiRecord>("wiki_workflow_resume", { taskId }),
    exportMetadata: (path: string) => c<WikiRecord>("wiki_export_metadata", { path }),
    importMetadata: (path: string, replace: boolean = false, dryRun: boolean = false) =>
      c<WikiRecord>("wiki_import_metadata", { path, replace, dryRun }),
  };
}

export type WikiClient = ReturnType<typeof createWikiClient>;

export const wikiClient: WikiClient = createWikiClient(invoke);
