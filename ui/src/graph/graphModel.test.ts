import { describe, expect, it } from "vitest";
import {
  edgeTooltip,
  filterGraph,
  graphEdgeKinds,
  graphLayers,
  graphRelatedIds,
  graphRenderLimits,
  hashUnit,
  layoutGraph,
  nodeCaption,
  nodeFill,
  panBy,
  startPosition,
  stripMathFences,
  toGraph,
  viewBox,
  wheelZoom,
  zoomIn,
  zoomOut,
  zoomPercent,
  type Graph,
  type GraphEdge,
  type GraphNode,
} from "./graphModel";
import { referenceEdge, toggled } from "./useGraphView";

const node = (id: string, kind = "paragraph", extra: Partial<GraphNode> = {}): GraphNode => ({
  id,
  label: id,
  kind,
  verification: null,
  review_risk: false,
  ...extra,
});

const edge = (source: string, target: string, kind = "page_link", extra: Partial<GraphEdge> = {}): GraphEdge => ({
  source,
  target,
  kind,
  raw_text: null,
  src_block_id: null,
  src_page: null,
  src_line: null,
  ...extra,
});

// A small wiki: two pages, a concept, a source, a block, a tag and edges to
// targets that are not nodes.
const wiki: Graph = {
  nodes: [
    node("pages/a.md", "page", { label: "Alpha" }),
    node("pages/b.md", "page", { label: "Beta" }),
    node("concepts/nn.md", "concept", { label: "Neural nets" }),
    node("sources/paper.md", "source", { label: "Paper", verification: "flagged", review_risk: true }),
    node("b-block0001", "paragraph", { label: "a claim about ml" }),
    node("ml", "tag"),
    node("lonely", "target"),
  ],
  edges: [
    edge("pages/a.md", "pages/b.md", "page_link", { raw_text: "[[b]]" }),
    edge("pages/a.md", "b-block0001", "contains"),
    edge("b-block0001", "ml", "tag", { raw_text: "#ml" }),
    edge("b-block0001", "#dl", "tag", { raw_text: "#dl" }),
    edge("pages/b.md", "concepts/nn.md", "page_link"),
    edge("sources/paper.md", "missing", "page_link", { raw_text: "[[missing]]" }),
  ],
};

const all = { kinds: graphEdgeKinds, layers: graphLayers, query: "" };
const ids = (graph: Graph | null) => graph?.nodes.map((n) => n.id);
const pairs = (graph: Graph | null) => graph?.edges.map((e) => `${e.source}>${e.target}`);

describe("filterGraph", () => {
  it.each([
    {
      name: "everything passes without a filter; ends that are not nodes keep their edges",
      filter: all,
      nodes: ["pages/a.md", "pages/b.md", "b-block0001", "ml", "concepts/nn.md", "sources/paper.md", "lonely"],
      edges: ["pages/a.md>pages/b.md", "pages/a.md>b-block0001", "b-block0001>ml", "b-block0001>#dl", "pages/b.md>concepts/nn.md", "sources/paper.md>missing"],
    },
    {
      name: "no kinds: no edge, yet every node of the active layers",
      filter: { ...all, kinds: [] },
      nodes: ["pages/a.md", "pages/b.md", "concepts/nn.md", "sources/paper.md", "b-block0001", "ml", "lonely"],
      edges: [],
    },
    {
      name: "without the Tags layer a tag edge to a target that is not a node is dropped",
      filter: { ...all, layers: ["page", "concept", "source", "ref"] },
      nodes: ["pages/a.md", "pages/b.md", "b-block0001", "concepts/nn.md", "sources/paper.md", "lonely"],
      edges: ["pages/a.md>pages/b.md", "pages/a.md>b-block0001", "pages/b.md>concepts/nn.md", "sources/paper.md>missing"],
    },
    {
      name: "only pages: an edge needs both ends in an active layer",
      filter: { ...all, layers: ["page"] },
      nodes: ["pages/a.md", "pages/b.md"],
      edges: ["pages/a.md>pages/b.md"],
    },
    {
      name: "a query keeps matching nodes and the edges that touch them",
      filter: { ...all, query: "  NEURAL " },
      nodes: ["pages/b.md", "concepts/nn.md"],
      edges: ["pages/b.md>concepts/nn.md"],
    },
    {
      name: "a query matching an edge's raw text keeps that edge and its node ends",
      filter: { ...all, query: "[[missing" },
      nodes: ["sources/paper.md"],
      edges: ["sources/paper.md>missing"],
    },
    {
      name: "REVIEW_RISK matches every node with a review risk",
      filter: { ...all, query: "REVIEW_RISK" },
      nodes: ["sources/paper.md"],
      edges: ["sources/paper.md>missing"],
    },
    {
      name: "a query on a kind name",
      filter: { ...all, query: "contains" },
      nodes: ["pages/a.md", "b-block0001"],
      edges: ["pages/a.md>b-block0001"],
    },
    {
      name: "a node whose layer is off never matches the query",
      filter: { ...all, layers: ["page"], query: "neural" },
      nodes: [],
      edges: [],
    },
  ])("$name", ({ filter, nodes, edges }) => {
    const filtered = filterGraph(wiki, filter);
    expect(ids(filtered)).toEqual(nodes);
    expect(pairs(filtered)).toEqual(edges);
  });

  it("gives none without a loaded graph", () => {
    expect(filterGraph(null, all)).toBeNull();
  });
});

describe("graphRelatedIds", () => {
  const filtered = filterGraph(wiki, all);
  it.each([
    { focus: null, related: [] },
    { focus: "pages/b.md", related: ["pages/b.md", "pages/a.md", "concepts/nn.md"] },
    { focus: "b-block0001", related: ["b-block0001", "pages/a.md", "ml", "#dl"] },
    { focus: "not-there", related: ["not-there"] },
  ])("focus $focus", ({ focus, related }) => {
    expect([...graphRelatedIds(filtered, focus)].sort()).toEqual([...related].sort());
  });

  it("is empty without a graph", () => {
    expect(graphRelatedIds(null, "pages/a.md").size).toBe(0);
  });
});

/** `nodes` nodes "n0".., and `edges` edges cycling over the pairs of the first 30. */
function dense(nodes: number, edges: number): Graph {
  const pairs: [number, number][] = [];
  const core = Math.min(nodes, 30);
  for (let i = 0; i < core; i++) for (let j = i + 1; j < core; j++) pairs.push([i, j]);
  return {
    nodes: Array.from({ length: nodes }, (_, k) => node(`n${k}`)),
    edges: Array.from({ length: edges }, (_, k) => edge(`n${pairs[k % pairs.length][0]}`, `n${pairs[k % pairs.length][1]}`)),
  };
}

describe("graphRenderLimits and what is drawn", () => {
  it.each([
    { nodes: 0, edges: 0, compact: false, nodeLimit: 120, edgeLimit: 260, hidden: [0, 0], drawn: [0, 0], iterations: 140 },
    { nodes: 150, edges: 300, compact: false, nodeLimit: 120, edgeLimit: 260, hidden: [30, 40], drawn: [120, 260], iterations: 140 },
    { nodes: 160, edges: 320, compact: false, nodeLimit: 120, edgeLimit: 260, hidden: [40, 60], drawn: [120, 260], iterations: 140 },
    { nodes: 161, edges: 200, compact: true, nodeLimit: 90, edgeLimit: 180, hidden: [71, 20], drawn: [90, 180], iterations: 70 },
    { nodes: 20, edges: 321, compact: true, nodeLimit: 90, edgeLimit: 180, hidden: [0, 141], drawn: [20, 180], iterations: 70 },
  ])("$nodes nodes and $edges edges", ({ nodes, edges, compact, nodeLimit, edgeLimit, hidden, drawn, iterations }) => {
    const graph = nodes === 0 ? { nodes: [], edges: [] } : dense(nodes, edges);
    expect(graphRenderLimits(graph)).toEqual({
      compact,
      nodeLimit,
      edgeLimit,
      hiddenNodeCount: hidden[0],
      hiddenEdgeCount: hidden[1],
    });
    const layout = layoutGraph(graph);
    expect([layout.nodes.length, layout.edges.length]).toEqual(drawn);
    expect(layout.iterations).toBe(iterations);
  });

  it("counts nothing without a graph", () => {
    expect(graphRenderLimits(null)).toMatchObject({ compact: false, hiddenNodeCount: 0, hiddenEdgeCount: 0 });
  });

  it("draws the best-connected nodes first and only edges between drawn nodes", () => {
    const filtered = filterGraph(wiki, all)!;
    const layout = layoutGraph(filtered);
    // Degrees: a 2, b 2, block 3, others 1 ("missing" and "#dl" are no nodes); ties keep first appearance.
    expect(layout.nodes.map((n) => n.id)).toEqual([
      "b-block0001",
      "pages/a.md",
      "pages/b.md",
      "ml",
      "concepts/nn.md",
      "sources/paper.md",
      "lonely",
    ]);
    expect(layout.edges.map((e) => `${e.source}>${e.target}`)).toEqual([
      "pages/a.md>pages/b.md",
      "pages/a.md>b-block0001",
      "b-block0001>ml",
      "pages/b.md>concepts/nn.md",
    ]);
    expect([...layout.positions.keys()].sort()).toEqual(layout.nodes.map((n) => n.id).sort());
  });

  it("keeps the nodes of the strongest edges when the node limit cuts", () => {
    // 130 isolated nodes listed first, then a chain whose nodes have edges.
    const isolated = Array.from({ length: 130 }, (_, k) => node(`i${k}`));
    const chain = Array.from({ length: 5 }, (_, k) => node(`c${k}`));
    const graph = {
      nodes: [...isolated, ...chain],
      edges: chain.slice(1).map((n, k) => edge(`c${k}`, n.id)),
    };
    const drawn = layoutGraph(graph).nodes.map((n) => n.id);
    expect(drawn).toHaveLength(120);
    expect(drawn.slice(0, 5).sort()).toEqual(["c0", "c1", "c2", "c3", "c4"]);
    expect(drawn.slice(5, 8)).toEqual(["i0", "i1", "i2"]);
  });
});

describe("layoutGraph", () => {
  const filtered = filterGraph(wiki, all)!;

  it("lays out the same graph identically every time", () => {
    const first = layoutGraph(filtered);
    const second = layoutGraph(structuredClone(filtered));
    expect([...second.positions]).toEqual([...first.positions]);
    expect([first.width, first.height]).toEqual([920, 520]);
  });

  it.each([
    { name: "a small wiki", graph: filtered },
    { name: "a crowded star", graph: dense(120, 260) },
    { name: "a tight pair pulled by springs", graph: { nodes: [node("x"), node("y")], edges: [edge("x", "y"), edge("y", "x")] } },
  ])("keeps every node inside the clamp box: $name", ({ graph }) => {
    for (const { x, y } of layoutGraph(graph).positions.values()) {
      expect(x).toBeGreaterThanOrEqual(30);
      expect(x).toBeLessThanOrEqual(740);
      expect(y).toBeGreaterThanOrEqual(30);
      expect(y).toBeLessThanOrEqual(490);
    }
  });

  it.each([
    { name: "a block", n: node("a"), i: 0, count: 1, radius: 180 * 0.82, angle: 2 * Math.PI * (3826002220 / 4294967295) },
    { name: "a target", n: node("a", "target"), i: 1, count: 4, radius: 180 * 1.05, angle: 2 * Math.PI * (3826002220 / 4294967295) + Math.PI / 2 },
    { name: "a page", n: node("pages/a.md", "page"), i: 0, count: 1, radius: 180 * 0.55, angle: 2 * Math.PI * (3511788734 / 4294967295) },
    { name: "an id with a slash", n: node("x/y", "paragraph"), i: 0, count: 0, radius: 180 * 0.55, angle: 2 * Math.PI * hashUnit("x/y") },
  ])("starts $name on its hashed angle and radius", ({ n, i, count, radius, angle }) => {
    const at = startPosition(n, i, count);
    expect(at.x).toBeCloseTo(460 + radius * Math.cos(angle), 9);
    expect(at.y).toBeCloseTo(260 + radius * Math.sin(angle), 9);
  });
});

describe("hashUnit", () => {
  it.each([
    { text: "a", hash: 3826002220 },
    { text: "", hash: 2166136261 },
    { text: "é", hash: 1812687940 },
    { text: "Ã©", hash: 513665217 },
    { text: "😀", hash: 3409036472 },
  ])("$text", ({ text, hash }) => {
    expect(hashUnit(text)).toBe(hash / 4294967295);
  });
});

describe("stripMathFences", () => {
  it.each([
    { text: "x^2", formula: "x^2" },
    { text: "  $$ x^2 $$  ", formula: "x^2" },
    { text: "$$\\frac{a}{b}$$", formula: "\\frac{a}{b}" },
    { text: "```math\nE = mc^2\n```", formula: "E = mc^2" },
    { text: "```MATH  extra\n a+b \n```   ", formula: "a+b" },
    { text: "$$", formula: "" },
    { text: "```math\n```", formula: "" },
    { text: "a $$ b", formula: "a $$ b" },
  ])("$text", ({ text, formula }) => {
    expect(stripMathFences(text)).toBe(formula);
  });
});

describe("the viewport", () => {
  it.each([
    { name: "+ at the top stays", value: zoomIn(2.2), zoom: 2.2 },
    { name: "+ below the top stops there", value: zoomIn(2.1), zoom: 2.2 },
    { name: "- at the bottom stays", value: zoomOut(0.55), zoom: 0.55 },
    { name: "- below 0.7 stops at the bottom", value: zoomOut(0.6), zoom: 0.55 },
    { name: "wheel down at 0.6", value: wheelZoom(0.6, 5), zoom: 0.55 },
    { name: "wheel up at 2.15", value: wheelZoom(2.15, -5), zoom: 2.2 },
    { name: "wheel up at 1", value: wheelZoom(1, -1), zoom: 1.12 },
    { name: "wheel without delta zooms out", value: wheelZoom(1, 0), zoom: 0.88 },
  ])("$name", ({ value, zoom }) => {
    expect(value).toBeCloseTo(zoom, 12);
  });

  it.each([
    { zoom: 1, text: "100%" },
    { zoom: zoomOut(zoomOut(1)), text: "70%" },
    { zoom: 2.2, text: "220%" },
    { zoom: 0.555, text: "56%" },
  ])("shows $zoom as $text", ({ zoom, text }) => {
    expect(zoomPercent(zoom)).toBe(text);
  });

  it.each([
    { direction: "up", pan: { x: 3, y: -37 } },
    { direction: "left", pan: { x: -47, y: 3 } },
    { direction: "right", pan: { x: 53, y: 3 } },
    { direction: "down", pan: { x: 3, y: 43 } },
  ] as const)("pans $direction without limits", ({ direction, pan }) => {
    expect(panBy({ x: 3, y: 3 }, direction)).toEqual(pan);
  });

  it.each([
    { zoom: 1, pan: { x: 0, y: 0 }, box: "0 0 920 520" },
    { zoom: 2, pan: { x: 10, y: -20 }, box: "240 110 460 260" },
    { zoom: 0.5, pan: { x: 0, y: 0 }, box: "-460 -260 1840 1040" },
  ])("window at zoom $zoom, pan $pan.x,$pan.y", ({ zoom, pan, box }) => {
    expect(viewBox(zoom, pan)).toBe(box);
  });
});

describe("what a node and an edge show", () => {
  it.each([
    { name: "kind colour", n: node("p", "concept"), fill: "#1d4ed8" },
    { name: "unknown kind takes the target colour", n: node("p", "list_item"), fill: "#27272a" },
    { name: "a kind named like an object key", n: node("p", "constructor"), fill: "#27272a" },
    { name: "risk takes its verification colour", n: node("p", "page", { review_risk: true, verification: "rejected" }), fill: "#7f1d1d" },
    { name: "risk without a coloured verification is flagged", n: node("p", "page", { review_risk: true, verification: null }), fill: "#a16207" },
  ])("fill: $name", ({ n, fill }) => {
    expect(nodeFill(n)).toBe(fill);
  });

  it("captions the first 28 code units of the label, the id when it is empty", () => {
    expect(nodeCaption(node("x", "page", { label: "a".repeat(40) }))).toBe("a".repeat(28));
    expect(nodeCaption(node("the-id", "page", { label: "" }))).toBe("the-id");
  });

  it.each([
    { e: edge("a", "b"), tip: "a -- page_link -- b" },
    { e: edge("a", "b", "tag", { raw_text: "#b", src_page: "p.md", src_line: 4 }), tip: "a -- tag -- b\n#b\np.md:4" },
    { e: edge("a", "b", "embed", { src_page: "p.md", src_line: 0 }), tip: "a -- embed -- b\np.md" },
    { e: edge("a", "b", "embed", { src_line: 7 }), tip: "a -- embed -- b" },
  ])("edge tooltip $tip", ({ e, tip }) => {
    expect(edgeTooltip(e)).toBe(tip);
  });
});

describe("the view's helpers", () => {
  it.each([
    { list: ["a", "b"], value: "c", result: ["a", "b", "c"] },
    { list: ["a", "b", "c"], value: "b", result: ["a", "c"] },
    { list: [], value: "a", result: ["a"] },
  ])("toggles $value in $list", ({ list, value, result }) => {
    expect(toggled(list, value)).toEqual(result);
  });

  const around: Graph = {
    nodes: [],
    edges: [
      edge("b-x", "other", "page_link", { src_block_id: "b-y" }),
      edge("b-x", "first", "page_link", { src_block_id: "b-x", raw_text: "[[first]]" }),
      edge("b-x", "pages/dead.md", "page_link", { src_block_id: "b-x", raw_text: "[[dead|shown]]" }),
    ],
  };
  it.each([
    { target: "", found: "first" },
    { target: "pages/dead.md", found: "pages/dead.md" },
    { target: "dead|shown", found: "pages/dead.md" },
    { target: "other", found: null },
    { target: "nowhere", found: null },
  ])("the reference edge for $target", ({ target, found }) => {
    expect(referenceEdge(around, "b-x", target)?.target ?? null).toBe(found);
  });

  it("reads a back-end graph with missing and mistyped fields", () => {
    expect(
      toGraph({
        nodes: [{ id: "x", label: null, kind: "page", verification: 3, review_risk: "yes" }],
        edges: [{ source: "x", target: "y", kind: "tag", src_line: "4" }],
      }),
    ).toEqual({
      nodes: [node("x", "page", { label: "" })],
      edges: [edge("x", "y", "tag")],
    });
    expect(toGraph(null)).toEqual({ nodes: [], edges: [] });
  });
});
