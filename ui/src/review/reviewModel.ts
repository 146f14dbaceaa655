// The review queue's pure rules: the merge of the four queue reads, the
// filters, the grouping, the source cards, the batch dry-run text, the
// metadata update sent per decision and where a block's evidence lies.
// Nothing here calls a command or keeps state.
import { resolvePageLink } from "../dialect/pageLinks";
import { compareText } from "../dialect/textOrder";
import type { Translate } from "../i18n";
import type { BlockMetaUpdate, Page } from "../wikiClient";

export interface ReviewMeta {
  source?: string | null;
  source_doc?: string | null;
  source_locator?: string | null;
  model_id?: string | null;
  confidence?: number | null;
  verification?: string | null;
  reviewed_at?: number | null;
}

/** The fields of a back-end `Block` that the queue and the inspector read. */
export interface ReviewBlock {
  id: string;
  page_id: string;
  kind: string;
  content: string;
  src_line?: number | null;
  properties?: [string, string][] | null;
  refs?: unknown[] | null;
  meta?: ReviewMeta | null;
}

export type ReviewStatus = "unreviewed" | "approved" | "flagged" | "rejected";
export const STATUS_FILTERS = ["all", "unreviewed", "flagged", "rejected", "approved"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export type GroupBy = "source" | "page" | "status" | "none";

export interface ReviewFilters {
  status: string;
  source: string;
  minConfidence: string;
  text: string;
}

export const reviewVerification = (block: ReviewBlock): string => block.meta?.verification || "unreviewed";
export const reviewSource = (block: ReviewBlock): string => block.meta?.source || "no_source";

/** The value of the block's first `review_note` property, empty when none. */
export function reviewNoteOf(block: ReviewBlock): string {
  return (block.properties ?? []).find(([key]) => key === "review_note")?.[1] ?? "";
}

/**
 * One list keyed by block id, in the order the lists come: a block met again
 * keeps its first place and takes the later copy.
 */
export function mergeReviewLists(lists: readonly ReviewBlock[][]): ReviewBlock[] {
  const merged = new Map<string, ReviewBlock>();
  for (const list of lists) for (const block of list) merged.set(block.id, block);
  return [...merged.values()];
}

export function reviewStatusCounts(items: readonly ReviewBlock[]): Record<StatusFilter, number> {
  const counts: Record<StatusFilter, number> = { all: items.length, unreviewed: 0, flagged: 0, rejected: 0, approved: 0 };
  for (const item of items) {
    const status = reviewVerification(item) as StatusFilter;
    if (status in counts && status !== "all") counts[status] += 1;
  }
  return counts;
}

const codeUnitOrder = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function reviewSources(items: readonly ReviewBlock[]): string[] {
  return ["all", ...[...new Set(items.map(reviewSource))].sort(codeUnitOrder)];
}

/** The minimum confidence as a 0..1 bound, or null when the text sets none. */
function confidenceBound(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value / 100 : null;
}

export function filterReviewItems(items: readonly ReviewBlock[], filters: ReviewFilters): ReviewBlock[] {
  const bound = confidenceBound(filters.minConfidence);
  const needle = filters.text.trim().toLowerCase();
  return items.filter((item) => {
    if (filters.status !== "all" && filters.status !== reviewVerification(item)) return false;
    if (filters.source !== "all" && filters.source !== reviewSource(item)) return false;
    if (bound !== null) {
      const confidence = item.meta?.confidence;
      if (typeof confidence !== "number" || confidence < bound) return false;
    }
    if (needle !== "") {
      const haystack = [item.page_id, item.id, item.kind, reviewSource(item), item.content].join("\n").toLowerCase();
      if (!haystack.includes(needle)) return false;
    }
    return true;
  });
}

export function reviewGroupKey(block: ReviewBlock, groupBy: string): string {
  if (groupBy === "source") return reviewSource(block);
  if (groupBy === "page") return block.page_id;
  if (groupBy === "status") return reviewVerification(block);
  return "review_items";
}

export interface ReviewGroup {
  key: string;
  items: ReviewBlock[];
}

export function groupReviewItems(items: readonly ReviewBlock[], groupBy: string): ReviewGroup[] {
  const groups = new Map<string, ReviewBlock[]>();
  for (const item of items) {
    const key = reviewGroupKey(item, groupBy);
    const group = groups.get(key);
    if (group) group.push(item);
    else groups.set(key, [item]);
  }
  return [...groups]
    .map(([key, members]) => ({ key, items: members }))
    .sort((a, b) => compareText(a.key, b.key));
}

export interface SourceCard {
  label: string;
  source: string;
  total: number;
  approved: number;
  flagged: number;
  rejected: number;
  unreviewed: number;
  confidenceSum: number;
  confidenceCount: number;
}

export const SOURCE_CARD_LIMIT = 12;

/** Cards per source document (else per provenance), most open work first. */
export function sourceReviewSummary(items: readonly ReviewBlock[]): SourceCard[] {
  const cards = new Map<string, SourceCard>();
  for (const item of items) {
    const doc = item.meta?.source_doc;
    const key = doc ? doc : reviewSource(item);
    let card = cards.get(key);
    if (!card) {
      card = {
        label: key,
        source: reviewSource(item),
        total: 0,
        approved: 0,
        flagged: 0,
        rejected: 0,
        unreviewed: 0,
        confidenceSum: 0,
        confidenceCount: 0,
      };
      cards.set(key, card);
    }
    card.total += 1;
    const status = reviewVerification(item);
    if (status === "approved" || status === "flagged" || status === "rejected") card[status] += 1;
    else card.unreviewed += 1;
    const confidence = item.meta?.confidence;
    if (typeof confidence === "number") {
      card.confidenceSum += confidence;
      card.confidenceCount += 1;
    }
  }
  const open = (card: SourceCard) => card.flagged + card.rejected + card.unreviewed;
  // Array.prototype.sort is stable: equal cards keep the order they were met.
  return [...cards.values()].sort((a, b) => open(b) - open(a)).slice(0, SOURCE_CARD_LIMIT);
}

/** What clicking a card sets: the source filter and the text filter. */
export function sourceCardFilters(card: SourceCard): { source: string; text: string } {
  return { source: card.source, text: card.label !== card.source ? card.label : "" };
}

export const averageConfidencePercent = (card: SourceCard): number | null =>
  card.confidenceCount === 0 ? null : Math.round((card.confidenceSum / card.confidenceCount) * 100);

/** The metadata update that records one review decision. */
export function reviewUpdate(status: ReviewStatus, note: string, nowMs: number): BlockMetaUpdate {
  const update: BlockMetaUpdate = {
    verification: status,
    reviewed_by: "user",
    reviewed_at: Math.floor(nowMs / 1000),
    clear_review_note: status === "approved",
  };
  if (note !== "") update.review_note = note;
  return update;
}

export const needsNote = (status: ReviewStatus) => status === "flagged" || status === "rejected";

const statusText = (t: Translate, status: string) => {
  const key = "wiki.verification." + status;
  const text = t(key);
  return text === key ? status : text;
};

export const BATCH_PREVIEW_LIMIT = 12;

/** The message of the confirmation shown before a batch decision. */
export function batchDryRunText(items: readonly ReviewBlock[], status: ReviewStatus, t: Translate): string {
  const newStatus = statusText(t, status);
  const counts = new Map<string, number>();
  for (const item of items) {
    const current = reviewVerification(item);
    counts.set(current, (counts.get(current) ?? 0) + 1);
  }
  const current = [...counts].map(([name, count]) => `${statusText(t, name)}=${count}`).join(", ");
  const lines = [
    t("wiki.review.dryRunItems", { count: items.length, verification: newStatus }),
    t("wiki.review.pagesTouched", { count: new Set(items.map((item) => item.page_id)).size }),
    t("wiki.review.currentStatuses", { value: current === "" ? t("wiki.none") : current }),
    "",
    t("wiki.review.preview"),
  ];
  for (const item of items.slice(0, BATCH_PREVIEW_LIMIT)) {
    const origin = item.meta?.source_doc || item.meta?.source || "no source";
    lines.push(
      `- ${item.id}: ${statusText(t, reviewVerification(item))} -> ${newStatus} / ${item.page_id}:${item.src_line ?? 0} / ${origin}`,
    );
  }
  if (items.length > BATCH_PREVIEW_LIMIT) {
    lines.push("- ... " + t("wiki.moreCount", { count: items.length - BATCH_PREVIEW_LIMIT }));
  }
  lines.push("", t("wiki.review.applyBatch"));
  return lines.join("\n");
}

export type EvidenceTarget =
  | { kind: "page"; page: string; locator: string }
  | { kind: "search"; text: string }
  | { kind: "none" };

/** Where the Evidence button leads: the source page, a search, or nowhere. */
export function evidenceTarget(block: ReviewBlock, pages: readonly Page[]): EvidenceTarget {
  const doc = (block.meta?.source_doc ?? "").trim();
  const locator = (block.meta?.source_locator ?? "").trim();
  const page = doc === "" ? null : resolvePageLink(pages, doc);
  if (page !== null) return { kind: "page", page, locator };
  if (doc !== "") return { kind: "search", text: doc };
  if (locator !== "") return { kind: "search", text: locator };
  return { kind: "none" };
}
