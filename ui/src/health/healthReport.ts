// The health report as the panel reads it, and the small rules of its
// repairs that do not need the workspace.
import type { AnchorLocation, DuplicateAnchor } from "../wikiClient";

export type { AnchorLocation, DuplicateAnchor };

export interface DeadRef {
  src_block_id: string;
  src_page: string;
  src_line: number;
  target: string;
}

export interface AmbiguousLink extends DeadRef {
  candidates: string[];
}

export interface HealthPage {
  id: string;
  title: string;
}

export interface HealthBlock {
  id: string;
  page_id: string;
  src_line: number;
  content: string;
  meta?: { verification?: string | null } | null;
}

export interface HealthReport {
  dead_refs: DeadRef[];
  orphans: HealthBlock[];
  duplicate_anchors: DuplicateAnchor[];
  ambiguous_links: AmbiguousLink[];
  unanchored_pages: HealthPage[];
  flagged_blocks: HealthBlock[];
  rejected_blocks: HealthBlock[];
}

// The panel reads a list only where it is one, so a report with a list
// missing (or not a list) still shows the others.
const listOf = (value: unknown) => (Array.isArray(value) ? value : []);

/** The report with every list present, so a missing list reads as empty. */
export function healthReportOf(record: { readonly [K in keyof HealthReport]?: unknown }): HealthReport {
  return {
    dead_refs: listOf(record.dead_refs),
    orphans: listOf(record.orphans),
    duplicate_anchors: listOf(record.duplicate_anchors),
    ambiguous_links: listOf(record.ambiguous_links),
    unanchored_pages: listOf(record.unanchored_pages),
    flagged_blocks: listOf(record.flagged_blocks),
    rejected_blocks: listOf(record.rejected_blocks),
  };
}

/** How many findings of each list the panel shows at most. */
export const shownAtMost = {
  deadRefs: 8,
  duplicateAnchors: 6,
  ambiguousLinks: 6,
  reviewBlocks: 4,
  unanchoredPages: 8,
} as const;

/**
 * The new target a rewrite prompt's answer asks for: the trimmed text, or
 * none when the prompt was cancelled, left empty or kept the current target.
 */
export function rewriteTargetFrom(answer: string | null, current: string): string | null {
  if (answer === null) return null;
  const target = answer.trim();
  return target === "" || target === current ? null : target;
}

/** What a flagged or rejected block is listed as. */
export function reviewLabel(block: HealthBlock): string {
  return block.meta?.verification || "review risk";
}
