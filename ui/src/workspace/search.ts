// The search box's query syntax, the request it becomes, and the texts a
// block result shows. Pure functions. How many results come back is the
// engine's rule: a request carries a limit only when "more" was asked for.
import type { Translate } from "../i18n";
import type { BlockKind, UnifiedSearchQuery } from "../wikiClient";

export const blockKinds: readonly BlockKind[] = ["heading", "paragraph", "list_item", "code", "quote", "table", "image", "math"];
export const pageKinds = ["daily", "concept", "source", "page", "raw"] as const;

export interface PropertyFilter {
  key: string;
  value: string | null;
}

export interface ParsedSearchQuery {
  fts: string;
  tags: string[];
  kind: BlockKind | null;
  pageKind: string | null;
  property: PropertyFilter | null;
}

export const TARGET_SEARCH_LIMIT = 20;

const isOneOf = <T extends string>(list: readonly T[], value: string): value is T => list.some((item) => item === value);

export function parseSearchQuery(text: string): ParsedSearchQuery {
  const parsed: ParsedSearchQuery = { fts: "", tags: [], kind: null, pageKind: null, property: null };
  const words: string[] = [];
  for (const token of text.split(/\s+/).filter((t) => t !== "")) {
    const colon = token.indexOf(":");
    const prefix = colon < 0 ? "" : token.slice(0, colon).toLowerCase();
    const value = colon < 0 ? "" : token.slice(colon + 1).trim();
    if (colon < 0 || value === "") {
      words.push(token);
    } else if (prefix === "tag" || prefix === "#") {
      parsed.tags.push(value.replace(/^#/, ""));
    } else if (prefix === "kind" && isOneOf(blockKinds, value)) {
      parsed.kind = value;
    } else if ((prefix === "page" || prefix === "page_kind") && isOneOf(pageKinds, value)) {
      parsed.pageKind = value;
    } else if (prefix === "prop" || prefix === "property") {
      const equals = value.indexOf("=");
      const key = equals < 0 ? value : value.slice(0, equals);
      const rest = equals < 0 ? "" : value.slice(equals + 1);
      if (key !== "") parsed.property = { key, value: rest === "" ? null : rest };
    } else {
      words.push(token);
    }
  }
  parsed.fts = words.join(" ");
  return parsed;
}

export function isFiltered(query: ParsedSearchQuery): boolean {
  return query.pageKind !== null || query.kind !== null || query.tags.length > 0 || query.property !== null;
}

/** The `wiki_search_unified` query; null when there is nothing to search.
 * `limit` is the one a reply offered for more results. */
export function searchRequest(text: string, limit?: number): UnifiedSearchQuery | null {
  const parsed = parseSearchQuery(text.trim());
  const tags = [...new Set(parsed.tags)];
  const fts = parsed.fts.trim();
  if (fts === "" && !isFiltered(parsed)) return null;
  const request: UnifiedSearchQuery = {};
  if (fts !== "") request.fts = fts;
  if (limit !== undefined) request.limit = limit;
  if (parsed.pageKind !== null) request.page_kind = parsed.pageKind;
  if (parsed.kind !== null) request.kind = parsed.kind;
  if (tags.length > 0) request.tags = tags;
  if (parsed.property !== null) {
    request.property =
      parsed.property.value === null ? { key: parsed.property.key } : { key: parsed.property.key, value: parsed.property.value };
  }
  return request;
}

/** The request of a look-up by target text, as the review and health panels start it. */
export function targetSearchRequest(target: string): UnifiedSearchQuery {
  return { fts: target, limit: TARGET_SEARCH_LIMIT, include_pages: true, include_blocks: true };
}

export function targetOf(text: string): string {
  return text.replace(/\.md$/i, "");
}

const SNIPPET_LENGTH = 220;
const SNIPPET_BEFORE = 80;
const SNIPPET_AFTER = 140;

export function searchSnippet(content: string, searchText: string): string {
  const text = content.replace(/\s+/g, " ").trim();
  const needle = searchText.trim().toLowerCase();
  const at = needle === "" ? -1 : text.toLowerCase().indexOf(needle);
  if (at < 0) return text.slice(0, SNIPPET_LENGTH);
  const start = Math.max(0, at - SNIPPET_BEFORE);
  const end = Math.min(text.length, at + searchText.length + SNIPPET_AFTER);
  return (start > 0 ? "..." : "") + text.slice(start, end) + (end < text.length ? "..." : "");
}

/** The fields of a block result that its context line reads. */
export interface SearchHitFields {
  parent_heading?: string | null;
  src_line?: number | null;
  props_count?: number | null;
  refs_count?: number | null;
}

export function searchHitContext(hit: SearchHitFields, t: Translate): string {
  const parts: string[] = [];
  if (hit.parent_heading) parts.push(t("wiki.searchContext.under", { heading: hit.parent_heading }));
  if (hit.src_line) parts.push(t("wiki.searchContext.line", { line: hit.src_line }));
  if (hit.props_count) parts.push(t("wiki.searchContext.props", { count: hit.props_count }));
  if (hit.refs_count) parts.push(t("wiki.searchContext.refs", { count: hit.refs_count }));
  return parts.filter((part) => part !== "").join(" / ");
}
