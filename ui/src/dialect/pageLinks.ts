// Link texts to pages, typed names to page paths, graph nodes to what opening
// them shows. Pure functions over data the caller already holds.
import { isBlockId } from "./anchors";

/** The fields of a page record that these functions read. */
export interface PageEntry {
  id: string;
  title: string;
  kind?: string | null;
}

export function normalizePagePathInput(input: string): string {
  return input
    .trim()
    .replace(/\\/g, "/")
    .replace(/^\/+/, "")
    .replace(/\s+/g, "-")
    .toLowerCase();
}

/** A page id for what the user typed, or "" for nothing typed. */
export function pagePathFromInput(input: string): string {
  let path = normalizePagePathInput(input);
  if (path === "") return "";
  if (!path.endsWith(".md")) path += ".md";
  if (!path.includes("/")) path = "pages/" + path;
  return path;
}

/** A missing hash on either side never counts as a change. */
export function hasExternalChange(knownHash: string | null | undefined, currentHash: string | null | undefined): boolean {
  return !!knownHash && !!currentHash && knownHash !== currentHash;
}

const wholeMarkdownLink = /^\[[^\]\n]*\]\(([^)\n]+)\)$/;

export function normalizeLinkTarget(text: string): string {
  let target = text.trim();
  const link = wholeMarkdownLink.exec(target);
  if (link) target = link[1].trim();
  if (target.startsWith("![[")) target = target.slice(3);
  else if (target.startsWith("[[")) target = target.slice(2);
  if (target.endsWith("]]")) target = target.slice(0, -2);
  if (target.startsWith("<")) target = target.slice(1);
  if (target.endsWith(">")) target = target.slice(0, -1);
  target = target.replace(/\\/g, "/").replace(/^\/+/, "");
  const fragment = target.indexOf("#");
  if (fragment >= 0) target = target.slice(0, fragment);
  return target.trim();
}

export function resolvePageLink(pages: readonly PageEntry[], linkText: string): string | null {
  const target = normalizeLinkTarget(linkText);
  if (target === "") return null;
  const withExtension = target.endsWith(".md") ? target : target + ".md";
  if (target.includes("/")) {
    const exact = pages.find((page) => page.id === target) ?? pages.find((page) => page.id === withExtension);
    return exact ? exact.id : null;
  }
  if (target.endsWith(".md")) return pages.find((page) => page.id === target)?.id ?? null;
  const name = target.toLowerCase();
  const found = pages.find((page) => {
    const id = page.id.toLowerCase();
    const file = id.slice(id.lastIndexOf("/") + 1).replace(/\.md$/, "");
    return (page.title ?? "").toLowerCase() === name || id === name + ".md" || file === name;
  });
  return found ? found.id : null;
}

export interface GraphNode {
  id: string;
  label: string;
}

export interface GraphEdge {
  source: string;
  target: string;
  src_block_id: string | null;
}

export interface Graph {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

export type GraphNodeTarget =
  | { type: "none" }
  | { type: "page"; pageId: string }
  | { type: "block"; blockId: string };

export function resolveGraphNodeTarget(
  graph: Graph | null | undefined,
  pages: readonly PageEntry[],
  nodeId: string,
): GraphNodeTarget {
  const id = nodeId.trim();
  if (id === "") return { type: "none" };
  const byId = resolvePageLink(pages, id);
  if (byId !== null) return { type: "page", pageId: byId };
  const node = graph?.nodes.find((candidate) => candidate.id === id);
  if (node && node.label !== "" && node.label !== id) {
    const byLabel = resolvePageLink(pages, node.label);
    if (byLabel !== null) return { type: "page", pageId: byLabel };
  }
  if (isBlockId(id)) return { type: "block", blockId: id };
  const edges = graph?.edges ?? [];
  const fromBlock = edges.find((edge) => edge.target === id && !!edge.src_block_id);
  if (fromBlock) return { type: "block", blockId: fromBlock.src_block_id! };
  const fromSource = edges.find((edge) => edge.target === id && isBlockId(edge.source));
  if (fromSource) return { type: "block", blockId: fromSource.source };
  return { type: "none" };
}
