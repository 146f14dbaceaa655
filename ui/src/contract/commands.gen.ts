// Written by scripts/gen-contract.mjs from contract/commands.json; do not edit.
import type { AmbiguousLink, AnchorFixResult, AskAnswer, Attachment, Backlink, Block, BlockEditResult, BlockMetaUpdate, DeadRef, DeleteBlockOp, DeletePageResult, DesktopSettings, DirEntry, DuplicateAnchor, Graph, LlmSettings, MediaAttachResult, MediaDataUrl, MetadataExportResult, MetadataImportReport, MoveBlockOp, OutlineNode, Page, PropertyFilter, ReindexReport, RenamePageResult, ReviewHistoryEntry, SavedSettings, SearchHit, SearchQuery, UnifiedSearchQuery, UnifiedSearchResult, UpdateBlockOp, WikiHealthReport, WikiImportResult, WikiStats, WikiWorkflowStatusView, WikiWorkflowTask, WriteBlockOp, WriteBlockResult } from "./records.gen";

/** One command: what it is called with and what it answers. */
export interface Command<Args, Reply> {
  args: Args;
  reply: Reply;
}

/** Every command of the back end: its arguments and its reply. */
export interface Commands {
  wiki_ambiguous_links: Command<Record<string, never>, AmbiguousLink[]>;
  wiki_app_get_settings: Command<Record<string, never>, DesktopSettings>;
  wiki_app_restart: Command<Record<string, never>, null>;
  wiki_app_save_settings: Command<{ settings: DesktopSettings }, SavedSettings>;
  wiki_app_settings_path: Command<Record<string, never>, string>;
  wiki_app_test_llm: Command<{ settings: LlmSettings }, string>;
  wiki_ask: Command<{ question: string; limit?: number }, AskAnswer>;
  wiki_assign_anchors: Command<{ page: string }, string[]>;
  wiki_attach_media: Command<{ page: string; sourcePath: string }, MediaAttachResult>;
  wiki_attach_media_bytes: Command<{ page: string; fileName: string; bytes: number[] }, MediaAttachResult>;
  wiki_backlinks: Command<{ target: string }, Backlink[]>;
  wiki_dead_refs: Command<Record<string, never>, DeadRef[]>;
  wiki_delete_attachment: Command<{ page: string; relativePath: string }, null>;
  wiki_delete_block: Command<{ op: DeleteBlockOp }, BlockEditResult>;
  wiki_delete_page: Command<{ page: string }, DeletePageResult>;
  wiki_duplicate_anchors: Command<Record<string, never>, DuplicateAnchor[]>;
  wiki_export_metadata: Command<{ path?: string }, MetadataExportResult>;
  wiki_fix_duplicate_anchor: Command<{ anchor: string }, AnchorFixResult>;
  wiki_get_block: Command<{ id: string; includeSubtree?: boolean }, Block>;
  wiki_get_page: Command<{ page: string }, Page>;
  wiki_graph: Command<{ scope?: string }, Graph>;
  wiki_health: Command<Record<string, never>, WikiHealthReport>;
  wiki_import: Command<{ sourcePath: string }, WikiImportResult>;
  wiki_import_metadata: Command<{ path: string; replace?: boolean; dryRun?: boolean }, MetadataImportReport>;
  wiki_indexing: Command<Record<string, never>, boolean>;
  wiki_ingest: Command<{ sourcePath: string }, WikiWorkflowTask>;
  wiki_ingest_start: Command<{ sourcePath: string; instructions?: string; autoApply?: boolean }, WikiWorkflowTask>;
  wiki_list: Command<{ path: string }, DirEntry[]>;
  wiki_list_attachments: Command<{ page: string }, Attachment[]>;
  wiki_list_pages: Command<Record<string, never>, Page[]>;
  wiki_maintenance_start: Command<{ instructions?: string; autoApply?: boolean; fullReindex?: boolean }, WikiWorkflowTask>;
  wiki_media_data_url: Command<{ page: string; path: string }, MediaDataUrl>;
  wiki_move_block: Command<{ op: MoveBlockOp }, BlockEditResult>;
  wiki_neighbors: Command<{ id: string; depth?: number; limit?: number }, Graph>;
  wiki_new_daily: Command<{ content?: string }, string>;
  wiki_orphans: Command<{ limit?: number }, Block[]>;
  wiki_outline: Command<{ page: string }, OutlineNode>;
  wiki_query: Command<{ query: SearchQuery }, SearchHit[]>;
  wiki_query_properties: Command<{ filters: PropertyFilter[] }, Block[]>;
  wiki_read: Command<{ page: string }, string>;
  wiki_reindex: Command<{ full?: boolean }, ReindexReport>;
  wiki_rename_attachment: Command<{ page: string; relativePath: string; newName: string }, Attachment>;
  wiki_rename_page: Command<{ from: string; to: string }, RenamePageResult>;
  wiki_replace_page: Command<{ page: string; content: string; expectedHash?: string }, null>;
  wiki_review_history: Command<{ blockId: string }, ReviewHistoryEntry[]>;
  wiki_review_queue: Command<{ status?: string }, Block[]>;
  wiki_rewrite_ref: Command<{ from: string; to: string }, number>;
  wiki_root: Command<Record<string, never>, string>;
  wiki_search: Command<{ query: SearchQuery }, SearchHit[]>;
  wiki_search_unified: Command<{ query: UnifiedSearchQuery }, UnifiedSearchResult>;
  wiki_set_block_meta: Command<{ blockId: string; update: BlockMetaUpdate }, null>;
  wiki_set_property: Command<{ blockId: string; key: string; value?: string }, null>;
  wiki_stats: Command<Record<string, never>, WikiStats>;
  wiki_unanchored_pages: Command<Record<string, never>, Page[]>;
  wiki_update_block: Command<{ op: UpdateBlockOp }, BlockEditResult>;
  wiki_workflow_apply: Command<{ taskId: string }, WikiWorkflowTask>;
  wiki_workflow_cancel: Command<{ taskId: string }, WikiWorkflowTask>;
  wiki_workflow_list: Command<{ limit?: number }, WikiWorkflowTask[]>;
  wiki_workflow_resume: Command<{ taskId: string }, WikiWorkflowTask>;
  wiki_workflow_status: Command<{ taskId: string }, WikiWorkflowStatusView>;
  wiki_write: Command<{ page: string; content: string; expectedHash?: string }, null>;
  wiki_write_block: Command<{ op: WriteBlockOp }, WriteBlockResult>;
}
