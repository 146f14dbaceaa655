// The health report as the panel reads it, and the small rules of its
// repairs that do not need the workspace.
import type { WikiRecord } from "../wikiClient";

export interface DeadRef {
  src_block_id: string;
  src_page: string;
  src_line: number;
  target: string;
}

export interface AnchorLocation {
  page: string;
  line: number;
}

export interface DuplicateAnchor {
  id: string;
  locations: AnchorLocation[];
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

const listKeys = [
  "dead_refs",
  "orphans",
  "duplicate_anchors",
  "ambiguous_links",
  "unanchored_pages",
  "flagged_blocks",
  "rejected_blocks",
] as const;

/** The report with every list present, so a missing list reads as empty. */
export function healthReportOf(record: WikiRecord): HealthReport {
  const report = {} as Record<(typeof listKeys)[number], unknown[]>;
  for (const key of listKeys) report[key] = Array.isArray(record[key]) ? (record[key] as unknown[]) : [];
  return report as unknown as HealthReport;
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
