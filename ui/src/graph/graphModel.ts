// The graph view's pure parts: the filter over the loaded graph, the ids
// related to the focus, the limits of what is drawn, and the layout, a small
// force simulation whose start positions come from a hash of the node ids so
// that the same graph is always drawn the same way.
import type { Graph, GraphEdge, GraphNode } from "../wikiClient";

export type { Graph, GraphEdge, GraphNode };

export interface Point {
  x: number;
  y: number;
}

export const graphEdgeColors: Readonly<Record<string, string>> = Object.freeze({
  page_link: "#60a5fa",
  block_ref: "#f59e0b",
  embed: "#a78bfa",
  media: "#22d3ee",
  tag: "#34d399",
  heading: "#94a3b8",
  contains: "#475569",
});

export const graphEdgeKinds: readonly string[] = Object.freeze(Object.keys(graphEdgeColors));
export const OTHER_EDGE_COLOR = "#64748b";

export type GraphLayer = "page" | "concept" | "source" | "tag" | "ref";

export const graphLayerOptions: readonly { value: GraphLayer; labelKey: string; label: string }[] = Object.freeze([
  { value: "page", labelKey: "wiki.graph.layers.page", label: "Pages" },
  { value: "concept", labelKey: "wiki.graph.layers.concept", label: "Concepts" },
  { value: "source", labelKey: "wiki.graph.layers.source", label: "Sources" },
  { value: "tag", labelKey: "wiki.graph.layers.tag", label: "Tags" },
  { value: "ref", labelKey: "wiki.graph.layers.ref", label: "Targets / blocks" },
]);

export const graphLayers: readonly GraphLayer[] = Object.freeze(graphLayerOptions.map((option) => option.value));

export const graphNodeColors: Readonly<Record<string, string>> = Object.freeze({
  daily: "#14532d",
  concept: "#1d4ed8",
  source: "#7c2d12",
  page: "#111827",
  raw: "#3f3f46",
  heading: "#312e81",
  paragraph: "#111827",
  image: "#155e75",
  math: "#581c87",
  target: "#27272a",
  flagged: "#a16207",
  rejected: "#7f1d1d",
});

const own = (table: Readonly<Record<string, string>>, key: string | null | undefined): string | undefined =>
  key !== null && key !== undefined && Object.hasOwn(table, key) ? table[key] : undefined;

export function edgeColor(kind: string): string {
  return own(graphEdgeColors, kind) ?? OTHER_EDGE_COLOR;
}

export function nodeFill(node: GraphNode): string {
  if (node.review_risk) return own(graphNodeColors, node.verification) ?? graphNodeColors.flagged;
  return own(graphNodeColors, node.kind) ?? graphNodeColors.target;
}

// Layout space and limits of the drawing.
export const LAYOUT_WIDTH = 920;
export const LAYOUT_HEIGHT = 520;
const CENTRE: Point = { x: LAYOUT_WIDTH / 2, y: LAYOUT_HEIGHT / 2 };
const COMPACT_NODES = 160;
const COMPACT_EDGES = 320;

/** Record fields as the back end sends them, with missing values made plain. */
export function toGraph(record: unknown): Graph {
  const value: { nodes?: unknown; edges?: unknown } = typeof record === "object" && record !== null ? record : {};
  const text = (v: unknown) => (typeof v === "string" ? v : v === null || v === undefined ? "" : String(v));
  const optionalText = (v: unknown) => (typeof v === "string" ? v : null);
  const nodes = (Array.isArray(value.nodes) ? value.nodes : []).map((n: Record<string, unknown>) => ({
    id: text(n.id),
    label: text(n.label),
    kind: text(n.kind),
    verification: optionalText(n.verification),
    review_risk: n.review_risk === true,
  }));
  const edges = (Array.isArray(value.edges) ? value.edges : []).map((e: Record<string, unknown>) => ({
    source: text(e.source),
    target: text(e.target),
    kind: text(e.kind),
    raw_text: optionalText(e.raw_text),
    src_block_id: optionalText(e.src_block_id),
    src_page: optionalText(e.src_page),
    src_line: typeof e.src_line === "number" ? e.src_line : null,
  }));
  return { nodes, edges };
}

export function graphNodeLayer(node: Pick<GraphNode, "id" | "kind">): GraphLayer {
  if (node.kind === "concept") return "concept";
  if (node.kind === "source" || node.kind === "raw") return "source";
  if (node.kind === "tag" || node.id.startsWith("#")) return "tag";
  if (node.id.endsWith(".md") || node.id.includes("/") || node.kind === "daily" || node.kind === "page") return "page";
  return "ref";
}

function nodeSearchText(node: GraphNode): string {
  return [node.id, node.label, node.kind, node.verification ?? "", ...(node.review_risk ? ["review_risk"] : [])]
    .join("\n")
    .toLowerCase();
}

function edgeSearchText(edge: GraphEdge): string {
  return [edge.kind, edge.source, edge.target, edge.raw_text ?? ""].join("\n").toLowerCase();
}

function nodesById(graph: Graph): Map<string, GraphNode> {
  const byId = new Map<string, GraphNode>();
  for (const node of graph.nodes) if (!byId.has(node.id)) byId.set(node.id, node);
  return byId;
}

export interface GraphFilter {
  kinds: readonly string[];
  layers: readonly string[];
  query: string;
}

/**
 * The part of the graph the view shows. An edge end that is not a node is
 * judged as a "target" (the target of a "tag" edge as a "tag"); it never
 * enters the node list, but its edges stay.
 */
export function filterGraph(graph: Graph | null, filter: GraphFilter): Graph | null {
  if (graph === null) return null;
  const q = filter.query.trim().toLowerCase();
  const layers = new Set(filter.layers);
  const kinds = new Set(filter.kinds);
  const byId = nodesById(graph);
  const matched = new Set<string>();
  for (const node of graph.nodes) {
    if (layers.has(graphNodeLayer(node)) && (q === "" || nodeSearchText(node).includes(q))) matched.add(node.id);
  }
  const endLayer = (id: string, asTag: boolean) =>
    graphNodeLayer(byId.get(id) ?? { id, kind: asTag ? "tag" : "target" });
  const edges = graph.edges.filter(
    (edge) =>
      kinds.has(edge.kind) &&
      layers.has(endLayer(edge.source, false)) &&
      layers.has(endLayer(edge.target, edge.kind === "tag")) &&
      (q === "" || matched.has(edge.source) || matched.has(edge.target) || edgeSearchText(edge).includes(q)),
  );
  const listed = new Set<string>();
  const nodes: GraphNode[] = [];
  const add = (id: string) => {
    const node = byId.get(id);
    if (node === undefined || listed.has(id)) return;
    listed.add(id);
    nodes.push(node);
  };
  for (const edge of edges) {
    add(edge.source);
    add(edge.target);
  }
  for (const node of graph.nodes) if (matched.has(node.id)) add(node.id);
  return { nodes, edges };
}

/** The focus and the other end of every filtered edge that touches it. */
export function graphRelatedIds(graph: Graph | null, focusId: string | null): Set<string> {
  const related = new Set<string>();
  if (graph === null || focusId === null) return related;
  related.add(focusId);
  for (const edge of graph.edges) {
    if (edge.source === focusId) related.add(edge.target);
    if (edge.target === focusId) related.add(edge.source);
  }
  return related;
}

export function graphLinks(graph: Graph | null, id: string | null): { incoming: GraphEdge[]; outgoing: GraphEdge[] } {
  if (graph === null || id === null) return { incoming: [], outgoing: [] };
  return {
    incoming: graph.edges.filter((edge) => edge.target === id),
    outgoing: graph.edges.filter((edge) => edge.source === id),
  };
}

export function graphDegree(graph: Graph | null, id: string): number {
  const { incoming, outgoing } = graphLinks(graph, id);
  return incoming.length + outgoing.length;
}

function degrees(edges: readonly GraphEdge[]): Map<string, number> {
  const degree = new Map<string, number>();
  for (const edge of edges) {
    degree.set(edge.source, (degree.get(edge.source) ?? 0) + 1);
    degree.set(edge.target, (degree.get(edge.target) ?? 0) + 1);
  }
  return degree;
}

/** The `count` nodes with the most edges, ties in graph order. */
export function bestConnectedNodes(graph: Graph | null, count: number): { node: GraphNode; degree: number }[] {
  if (graph === null) return [];
  const degree = degrees(graph.edges);
  return graph.nodes
    .map((node) => ({ node, degree: degree.get(node.id) ?? 0 }))
    .sort((a, b) => b.degree - a.degree)
    .slice(0, count);
}

export interface RenderLimits {
  compact: boolean;
  nodeLimit: number;
  edgeLimit: number;
  hiddenNodeCount: number;
  hiddenEdgeCount: number;
}

export function graphRenderLimits(graph: Graph | null): RenderLimits {
  const nodes = graph?.nodes.length ?? 0;
  const edges = graph?.edges.length ?? 0;
  const compact = nodes > COMPACT_NODES || edges > COMPACT_EDGES;
  const nodeLimit = compact ? 90 : 120;
  const edgeLimit = compact ? 180 : 260;
  return {
    compact,
    nodeLimit,
    edgeLimit,
    hiddenNodeCount: Math.max(0, nodes - nodeLimit),
    hiddenEdgeCount: Math.max(0, edges - edgeLimit),
  };
}

/** 32-bit FNV-1a over the UTF-16 code units, as a number from 0 to 1. */
export function hashUnit(text: string): number {
  let hash = 2166136261;
  for (let k = 0; k < text.length; k++) {
    hash ^= text.charCodeAt(k);
    hash = Math.imul(hash, 16777619);
  }
  return (hash >>> 0) / 4294967295;
}

export interface GraphLayout {
  nodes: GraphNode[];
  edges: GraphEdge[];
  positions: Map<string, Point>;
  width: number;
  height: number;
  iterations: number;
}

/** The best-connected nodes and the edges between them, within the limits. */
function drawnPart(graph: Graph, limits: RenderLimits): { nodes: GraphNode[]; edges: GraphEdge[] } {
  const degree = degrees(graph.edges);
  const degreeOf = (id: string) => degree.get(id) ?? 0;
  const strongest = graph.edges
    .map((edge) => ({ edge, weight: degreeOf(edge.source) + degreeOf(edge.target) }))
    .sort((a, b) => b.weight - a.weight)
    .slice(0, limits.edgeLimit);
  const byId = nodesById(graph);
  const seen = new Set<string>();
  const candidates: GraphNode[] = [];
  const add = (node: GraphNode | undefined) => {
    if (node === undefined || seen.has(node.id)) return;
    seen.add(node.id);
    candidates.push(node);
  };
  for (const { edge } of strongest) {
    add(byId.get(edge.source));
    add(byId.get(edge.target));
  }
  for (const node of graph.nodes) add(node);
  const nodes = candidates.sort((a, b) => degreeOf(b.id) - degreeOf(a.id)).slice(0, limits.nodeLimit);
  const drawn = new Set(nodes.map((node) => node.id));
  const edges = graph.edges.filter((edge) => drawn.has(edge.source) && drawn.has(edge.target)).slice(0, limits.edgeLimit);
  return { nodes, edges };
}

function startRadiusFactor(node: GraphNode): number {
  if (node.kind === "target") return 1.05;
  if (node.id.endsWith(".md") || node.id.includes("/")) return 0.55;
  return 0.82;
}

/** Where the drawn node with index `i` of `n` starts, before any force. */
export function startPosition(node: GraphNode, i: number, n: number): Point {
  const radius = Math.min(LAYOUT_WIDTH, LAYOUT_HEIGHT) / 2 - 80;
  const angle = 2 * Math.PI * hashUnit(node.id) + (2 * Math.PI * i) / Math.max(1, n);
  const r = radius * startRadiusFactor(node);
  return { x: CENTRE.x + r * Math.cos(angle), y: CENTRE.y + r * Math.sin(angle) };
}

export function layoutGraph(graph: Graph): GraphLayout {
  const limits = graphRenderLimits(graph);
  const { nodes, edges } = drawnPart(graph, limits);
  const iterations = limits.compact ? 70 : 140;
  const n = nodes.length;
  const px = new Float64Array(n);
  const py = new Float64Array(n);
  const vx = new Float64Array(n);
  const vy = new Float64Array(n);
  const index = new Map<string, number>();
  nodes.forEach((node, i) => {
    index.set(node.id, i);
    const start = startPosition(node, i, n);
    px[i] = start.x;
    py[i] = start.y;
  });
  const springs = edges.map((edge) => ({
    s: index.get(edge.source)!,
    t: index.get(edge.target)!,
    rest: edge.kind === "contains" ? 75 : 125,
  }));
  for (let step = 0; step < iterations; step++) {
    for (let i = 0; i < n; i++) {
      for (let j = i + 1; j < n; j++) {
        const dx = px[i] - px[j];
        const dy = py[i] - py[j];
        const m = Math.max(80, dx * dx + dy * dy);
        const f = 2200 / m;
        const root = Math.sqrt(m);
        vx[i] += (f * dx) / root;
        vy[i] += (f * dy) / root;
        vx[j] -= (f * dx) / root;
        vy[j] -= (f * dy) / root;
      }
    }
    for (const { s, t, rest } of springs) {
      const dx = px[t] - px[s];
      const dy = py[t] - py[s];
      const length = Math.max(1, Math.sqrt(dx * dx + dy * dy));
      const pull = (length - rest) * 0.012;
      vx[s] += (pull * dx) / length;
      vy[s] += (pull * dy) / length;
      vx[t] -= (pull * dx) / length;
      vy[t] -= (pull * dy) / length;
    }
    for (let i = 0; i < n; i++) {
      vx[i] += (CENTRE.x - px[i]) * 0.004;
      vy[i] += (CENTRE.y - py[i]) * 0.004;
      px[i] = Math.min(LAYOUT_WIDTH - 180, Math.max(30, px[i] + vx[i]));
      py[i] = Math.min(LAYOUT_HEIGHT - 30, Math.max(30, py[i] + vy[i]));
      vx[i] *= 0.72;
      vy[i] *= 0.72;
    }
  }
  const positions = new Map<string, Point>();
  nodes.forEach((node, i) => positions.set(node.id, { x: px[i], y: py[i] }));
  return { nodes, edges, positions, width: LAYOUT_WIDTH, height: LAYOUT_HEIGHT, iterations };
}

/** Formula source without a Markdown code fence or "$$" marks around it. */
export function stripMathFences(text: string): string {
  return text
    .trim()
    .replace(/^```math[^\n]*(\r?\n|$)/i, "")
    .replace(/\n?```\s*$/, "")
    .replace(/^\$\$\s*/, "")
    .replace(/\s*\$\$$/, "")
    .trim();
}

// The viewport: zoom scales about the centre of the layout space, pan moves
// the visible window in layout units.
export const ZOOM_MIN = 0.55;
export const ZOOM_MAX = 2.2;
const clampZoom = (zoom: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));

export const zoomIn = (zoom: number) => Math.min(ZOOM_MAX, zoom + 0.15);
export const zoomOut = (zoom: number) => Math.max(ZOOM_MIN, zoom - 0.15);
/** The wheel turned up (negative delta) zooms in. */
export const wheelZoom = (zoom: number, deltaY: number) => clampZoom(zoom + (deltaY < 0 ? 0.12 : -0.12));
export const zoomPercent = (zoom: number) => `${Math.round(zoom * 100)}%`;

export type PanDirection = "up" | "left" | "right" | "down";
const panSteps: Record<PanDirection, Point> = {
  up: { x: 0, y: -40 },
  left: { x: -50, y: 0 },
  right: { x: 50, y: 0 },
  down: { x: 0, y: 40 },
};
export const panBy = (pan: Point, direction: PanDirection): Point => ({
  x: pan.x + panSteps[direction].x,
  y: pan.y + panSteps[direction].y,
});

export function viewBox(zoom: number, pan: Point): string {
  const width = LAYOUT_WIDTH / zoom;
  const height = LAYOUT_HEIGHT / zoom;
  return [pan.x + (LAYOUT_WIDTH - width) / 2, pan.y + (LAYOUT_HEIGHT - height) / 2, width, height].join(" ");
}

/** "page:line", the line left out when it is 0 or unknown; empty without a page. */
export function sourceLocation(edge: GraphEdge): string {
  if (edge.src_page === null || edge.src_page === "") return "";
  return edge.src_line ? `${edge.src_page}:${edge.src_line}` : edge.src_page;
}

export function edgeTooltip(edge: GraphEdge): string {
  const lines = [`${edge.source} -- ${edge.kind} -- ${edge.target}`];
  if (edge.raw_text) lines.push(edge.raw_text);
  const location = sourceLocation(edge);
  if (location !== "") lines.push(location);
  return lines.join("\n");
}

export function nodeTooltip(node: GraphNode): string {
  return [node.label || node.id, node.id, node.kind, ...(node.verification ? [node.verification] : [])].join("\n");
}

/** The first 28 UTF-16 code units of the label, the id when it is empty. */
export function nodeCaption(node: GraphNode): string {
  return (node.label || node.id).slice(0, 28);
}
