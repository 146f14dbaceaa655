// Written by scripts/gen-contract.mjs from contract/commands.json; do not edit.

export type PageKind = "daily" | "concept" | "source" | "page" | "raw";

export type BlockKind = "heading" | "paragraph" | "list_item" | "code" | "quote" | "table" | "image" | "math";

export type RefKind = "block_ref" | "page_link" | "embed" | "tag" | "heading" | "media";

export type Provenance = "direct_extract" | "llm_generated" | "user_created";

export type VerificationStatus = "unreviewed" | "approved" | "rejected" | "flagged";

export type InsertPosType = "first" | "last" | "after" | "before";

export type WikiWorkflowKind = "ingest" | "maintenance";

export type WikiWorkflowStatus = "importing" | "analyzing" | "planning" | "awaiting_confirmation" | "applying" | "verifying" | "completed" | "partial" | "failed" | "cancelled";

export type WikiWorkflowStepStatus = "pending" | "applied" | "skipped" | "failed";

export interface Page {
  id: string;
  title: string;
  kind: PageKind | null;
  frontmatter: unknown;
  mtime_ns: number;
  size_bytes: number;
  content_hash: string;
  has_unanchored_blocks: boolean;
  parse_error: string | null;
  indexed_at: number;
}

export interface Ref {
  src_block: string;
  target: string;
  kind: RefKind;
  raw_text: string;
  src_offset: number;
  resolved: boolean;
}

export interface BlockMeta {
  block_id: string;
  source: Provenance;
  source_doc: string | null;
  source_locator: string | null;
  model_id: string | null;
  confidence: number | null;
  verification: VerificationStatus;
  agent_session_id: string | null;
  reviewed_by: string | null;
  reviewed_at: number | null;
  created_at: number;
}

export interface Block {
  id: string;
  page_id: string;
  parent_id: string | null;
  position: number;
  depth: number;
  kind: BlockKind;
  heading_level: number | null;
  code_lang: string | null;
  media_path: string | null;
  content: string;
  src_line: number;
  created_at: number;
  updated_at: number;
  children: Block[];
  properties: [string, string][];
  refs: Ref[];
  meta: BlockMeta | null;
}

export interface OutlineNode {
  block: Block;
  children: OutlineNode[];
}

export interface SearchHit {
  block: Block;
  page_title: string;
  page_kind: string | null;
  verification: string;
  review_risk: boolean;
  parent_heading: string | null;
  src_line: number;
  props_count: number;
  refs_count: number;
  score: number;
  highlights: string[];
}

export interface UnifiedSearchResult {
  pages: Page[];
  blocks: SearchHit[];
  has_more: boolean;
  limit: number;
  next_limit: number | null;
}

export interface Backlink {
  src_block: Block;
  page_title: string;
  kind: RefKind;
  raw_text: string;
}

export interface DirEntry {
  name: string;
  path: string;
  is_dir: boolean;
}

export interface Attachment {
  name: string;
  relative_path: string;
  size_bytes: number;
  referenced: boolean;
}

export interface MediaAttachResult {
  media_path: string;
  relative_path: string;
  content_hash: string;
}

export interface MediaDataUrl {
  path: string;
  data_url: string;
}

export interface DeadRef {
  src_block_id: string;
  src_page: string;
  src_line: number;
  target: string;
  kind: RefKind;
  raw_text: string;
}

export interface AmbiguousLink {
  src_block_id: string;
  src_page: string;
  src_line: number;
  target: string;
  candidates: string[];
  raw_text: string;
}

export interface AnchorLocation {
  page: string;
  line: number;
}

export interface DuplicateAnchor {
  id: string;
  locations: AnchorLocation[];
}

export interface WikiHealthReport {
  dead_refs: DeadRef[];
  orphans: Block[];
  duplicate_anchors: DuplicateAnchor[];
  ambiguous_links: AmbiguousLink[];
  unanchored_pages: Page[];
  flagged_blocks: Block[];
  rejected_blocks: Block[];
}

export interface WikiStats {
  pages: number;
  blocks: number;
  refs: number;
  dead_refs: number;
  unanchored_pages: number;
  daily: number;
  concepts: number;
  sources: number;
  generic: number;
  raw: number;
}

export interface GraphNode {
  id: string;
  label: string;
  kind: string;
  verification: string | null;
  review_risk: boolean;
}

export interface GraphEdge {
  source: string;
  target: string;
  kind: string;
  raw_text: string | null;
  src_block_id: string | null;
  src_page: string | null;
  src_line: number | null;
}

export interface Graph {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

export interface WriteBlockResult {
  block_id: string;
  diff: string;
  committed: boolean;
}

export interface BlockEditResult {
  page: string;
  block_id: string;
  diff: string;
  committed: boolean;
  changed: boolean;
}

export interface RenamePageResult {
  from: string;
  to: string;
  moved_assets: boolean;
  rewritten_refs: number;
}

export interface DeletePageResult {
  page: string;
  deleted_assets: boolean;
  inbound_refs: number;
}

export interface AnchorFixResult {
  anchor: string;
  changed: number;
  new_ids: string[];
}

export interface ReviewHistoryEntry {
  id: number;
  block_id: string;
  from_verification: string | null;
  to_verification: string;
  reviewed_by: string | null;
  reviewed_at: number;
  note: string | null;
  created_at: number;
}

export interface WikiImportResult {
  raw_path: string;
  extracted_path: string | null;
  page_id: string | null;
  duplicate: boolean;
  blocks: number;
  title_guess: string;
}

export interface ReindexReport {
  scanned: number;
  unchanged: number;
  updated: number;
  deleted: number;
  errors: number;
  blocks: number;
  refs: number;
}

export interface MetadataExportResult {
  path: string;
  block_meta: number;
  review_history: number;
  raw_imports: number;
}

export interface MetadataImportReport {
  dry_run: boolean;
  replace: boolean;
  block_meta_input: number;
  block_meta_imported: number;
  block_meta_skipped_missing_block: number;
  review_history_input: number;
  review_history_imported: number;
  review_history_skipped_missing_block: number;
  raw_imports_input: number;
  raw_imports_imported: number;
}

export interface AskCitation {
  id: string;
  page_id: string;
  page_title: string;
  block_id: string | null;
  block_kind: string | null;
  src_line: number | null;
  content: string;
  source_doc: string | null;
  source_locator: string | null;
  model_id: string | null;
  agent_session_id: string | null;
  confidence: number | null;
  verification: string | null;
}

export interface AskAnswer {
  question: string;
  answer: string;
  citations: AskCitation[];
  model_id: string | null;
  agent_session_id: string | null;
  warnings: string[];
}

export interface WikiWorkflowOperation {
  id: string;
  action: string;
  title: string;
  description: string;
  payload: unknown;
  requires_confirmation: boolean;
  status: WikiWorkflowStepStatus;
  result: unknown;
  error: string | null;
}

export interface WikiWorkflowPlan {
  summary: string;
  operations: WikiWorkflowOperation[];
  warnings: string[];
}

export interface WikiWorkflowReport {
  applied: number;
  skipped: number;
  failed: number;
  pages_changed: string[];
  health_after: WikiHealthReport | null;
  messages: string[];
}

export interface WikiWorkflowTask {
  id: string;
  kind: WikiWorkflowKind;
  status: WikiWorkflowStatus;
  title: string;
  source_path: string | null;
  source_page: string | null;
  instructions: string | null;
  auto_apply: boolean;
  plan: WikiWorkflowPlan;
  report: WikiWorkflowReport;
  error: string | null;
  created_at: number;
  updated_at: number;
}

export interface WikiWorkflowEvent {
  id: number;
  task_id: string;
  status: WikiWorkflowStatus;
  message: string;
  details: unknown;
  created_at: number;
}

export interface WikiWorkflowStatusView {
  task: WikiWorkflowTask;
  events: WikiWorkflowEvent[];
}

export interface LlmSettings {
  enabled: boolean;
  baseUrl: string;
  apiKey: string;
  model: string;
  temperature: number;
}

export interface DesktopSettings {
  wikiRoot: string;
  language: string;
  llm: LlmSettings;
}

export interface SavedSettings {
  wikiRoot: string;
  language: string;
  llm: LlmSettings;
  apiKeyNotStored?: string;
}

export interface PropertyFilter {
  key: string;
  value?: string | null;
}

export interface SearchQuery {
  fts?: string | null;
  tags?: string[] | null;
  property?: PropertyFilter | null;
  kind?: BlockKind | null;
  page_kind?: string | null;
  limit?: number | null;
}

export interface UnifiedSearchQuery {
  fts?: string | null;
  tags?: string[] | null;
  property?: PropertyFilter | null;
  kind?: BlockKind | null;
  page_kind?: string | null;
  limit?: number | null;
  include_pages?: boolean | null;
  include_blocks?: boolean | null;
}

export interface InsertPos {
  type: InsertPosType;
  id?: string;
}

export interface BlockMetaUpdate {
  source?: Provenance | null;
  source_doc?: string | null;
  source_locator?: string | null;
  model_id?: string | null;
  confidence?: number | null;
  verification?: VerificationStatus | null;
  agent_session_id?: string | null;
  reviewed_by?: string | null;
  reviewed_at?: number | null;
  review_note?: string | null;
  clear_review_note?: boolean;
}

export interface WriteBlockOp {
  page: string;
  expected_hash?: string | null;
  parent?: string | null;
  position: InsertPos;
  kind: BlockKind;
  content: string;
  heading_level?: number | null;
  code_lang?: string | null;
  media_path?: string | null;
  children?: WriteBlockOp[];
  properties?: [string, string][];
  meta?: BlockMetaUpdate | null;
  dry_run?: boolean;
}

export interface UpdateBlockOp {
  block_id: string;
  expected_hash?: string | null;
  kind?: BlockKind | null;
  content?: string | null;
  heading_level?: number | null;
  code_lang?: string | null;
  media_path?: string | null;
  properties?: [string, string][] | null;
  dry_run?: boolean;
}

export interface DeleteBlockOp {
  block_id: string;
  expected_hash?: string | null;
  include_children?: boolean;
  dry_run?: boolean;
}

export interface MoveBlockOp {
  block_id: string;
  expected_hash?: string | null;
  position: InsertPos;
  include_children?: boolean;
  dry_run?: boolean;
}
