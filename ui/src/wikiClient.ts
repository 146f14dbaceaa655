// The one object through which the screens call the wiki commands. Each
// method puts its parameters under the command's argument keys, fills the
// listed defaults and hands the call to the transport unchanged: no checks,
// no conversion, no caching. A key whose value is undefined is left out of
// the request, so the back end treats it as absent.
// Argument and reply types come from the command contract.
import type { Commands } from "./contract/commands.gen";
import type {
  BlockMetaUpdate,
  DeleteBlockOp,
  MoveBlockOp,
  PropertyFilter,
  SearchQuery,
  UnifiedSearchQuery,
  UpdateBlockOp,
  WriteBlockOp,
} from "./contract/records.gen";
import { invoke, type CommandArgs, type Invoke } from "./ipc";

export type * from "./contract/records.gen";

export type CommandName = keyof Commands;
export type ArgsOf<N extends CommandName> = Commands[N]["args"];
export type ReplyOf<N extends CommandName> = Commands[N]["reply"];
/** A command without required arguments may be called without any. */
type ArgsParam<N extends CommandName> =
  Record<string, never> extends ArgsOf<N> ? [args?: ArgsOf<N>] : [args: ArgsOf<N>];

/**
 * Whether a failed read says the page's file is gone (deleted outside the
 * application). The back end takes such a page out of its index as it
 * answers, so the page list the screens hold is stale from then on.
 */
export function isMissingPageFile(error: unknown): boolean {
  return /^Failed to read .+: No such file or directory \(os error 2\)$/.test(String(error));
}

/** Calls one command with the arguments its contract lists. */
export function callCommand<N extends CommandName>(
  send: Invoke,
  command: N,
  ...[args]: ArgsParam<N>
): Promise<ReplyOf<N>> {
  const present: CommandArgs = {};
  for (const [key, value] of Object.entries(args ?? {})) {
    if (value !== undefined) present[key] = value;
  }
  return send<ReplyOf<N>>(command, present);
}

export function createWikiClient(send: Invoke) {
  const c = <N extends CommandName>(command: N, ...args: ArgsParam<N>) =>
    callCommand(send, command, ...args);
  return {
    root: () => c("wiki_root"),
    list: (path: string) => c("wiki_list", { path }),
    listPages: () => c("wiki_list_pages"),
    getPage: (page: string) => c("wiki_get_page", { page }),
    read: (page: string) => c("wiki_read", { page }),
    write: (page: string, content: string, expectedHash?: string) =>
      c("wiki_write", { page, content, expectedHash }),
    replacePage: (page: string, content: string, expectedHash?: string) =>
      c("wiki_replace_page", { page, content, expectedHash }),
    outline: (page: string) => c("wiki_outline", { page }),
    getBlock: (id: string, includeSubtree: boolean = true) =>
      c("wiki_get_block", { id, includeSubtree }),
    search: (query: SearchQuery) => c("wiki_search", { query }),
    searchUnified: (query: UnifiedSearchQuery) => c("wiki_search_unified", { query }),
    ask: (question: string, limit: number = 8) => c("wiki_ask", { question, limit }),
    backlinks: (target: string) => c("wiki_backlinks", { target }),
    deadRefs: () => c("wiki_dead_refs"),
    health: () => c("wiki_health"),
    orphans: (limit: number = 100) => c("wiki_orphans", { limit }),
    duplicateAnchors: () => c("wiki_duplicate_anchors"),
    ambiguousLinks: () => c("wiki_ambiguous_links"),
    unanchoredPages: () => c("wiki_unanchored_pages"),
    queryProperties: (filters: PropertyFilter[]) => c("wiki_query_properties", { filters }),
    graph: (scope?: string) => c("wiki_graph", { scope }),
    neighbors: (id: string, depth: number = 2, limit: number = 120) =>
      c("wiki_neighbors", { id, depth, limit }),
    reviewQueue: (status?: string) => c("wiki_review_queue", { status }),
    reviewHistory: (blockId: string) => c("wiki_review_history", { blockId }),
    writeBlock: (op: WriteBlockOp) => c("wiki_write_block", { op }),
    updateBlock: (op: UpdateBlockOp) => c("wiki_update_block", { op }),
    deleteBlock: (op: DeleteBlockOp) => c("wiki_delete_block", { op }),
    moveBlock: (op: MoveBlockOp) => c("wiki_move_block", { op }),
    renamePage: (from: string, to: string) => c("wiki_rename_page", { from, to }),
    deletePage: (page: string) => c("wiki_delete_page", { page }),
    assignAnchors: (page: string) => c("wiki_assign_anchors", { page }),
    rewriteRef: (from: string, to: string) => c("wiki_rewrite_ref", { from, to }),
    setMeta: (blockId: string, update: BlockMetaUpdate) =>
      c("wiki_set_block_meta", { blockId, update }),
    setProperty: (blockId: string, key: string, value?: string) =>
      c("wiki_set_property", { blockId, key, value }),
    attachMedia: (page: string, sourcePath: string) =>
      c("wiki_attach_media", { page, sourcePath }),
    attachMediaBytes: (page: string, fileName: string, bytes: number[]) =>
      c("wiki_attach_media_bytes", { page, fileName, bytes }),
    listAttachments: (page: string) => c("wiki_list_attachments", { page }),
    mediaDataUrl: (page: string, path: string) =>
      c("wiki_media_data_url", { page, path }),
    deleteAttachment: (page: string, relativePath: string) =>
      c("wiki_delete_attachment", { page, relativePath }),
    renameAttachment: (page: string, relativePath: string, newName: string) =>
      c("wiki_rename_attachment", { page, relativePath, newName }),
    fixDuplicateAnchor: (anchor: string) => c("wiki_fix_duplicate_anchor", { anchor }),
    reindex: (full: boolean = false) => c("wiki_reindex", { full }),
    stats: () => c("wiki_stats"),
    newDaily: (content?: string) => c("wiki_new_daily", { content }),
    import: (sourcePath: string) => c("wiki_import", { sourcePath }),
    ingest: (sourcePath: string) => c("wiki_ingest", { sourcePath }),
    ingestStart: (sourcePath: string, instructions?: string, autoApply: boolean = false) =>
      c("wiki_ingest_start", { sourcePath, instructions, autoApply }),
    maintenanceStart: (
      instructions?: string,
      autoApply: boolean = false,
      fullReindex: boolean = false,
    ) => c("wiki_maintenance_start", { instructions, autoApply, fullReindex }),
    workflowList: (limit: number = 50) => c("wiki_workflow_list", { limit }),
    workflowStatus: (taskId: string) => c("wiki_workflow_status", { taskId }),
    workflowApply: (taskId: string) => c("wiki_workflow_apply", { taskId }),
    workflowCancel: (taskId: string) => c("wiki_workflow_cancel", { taskId }),
    workflowResume: (taskId: string) => c("wiki_workflow_resume", { taskId }),
    exportMetadata: (path: string) => c("wiki_export_metadata", { path }),
    importMetadata: (path: string, replace: boolean = false, dryRun: boolean = false) =>
      c("wiki_import_metadata", { path, replace, dryRun }),
  };
}

export type WikiClient = ReturnType<typeof createWikiClient>;

export const wikiClient: WikiClient = createWikiClient(invoke);
