// The panel on given graphs: what the header, the notice, the drawing, the
// edge list and the side panel show, and what clicks ask for.
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import { graphEdgeKinds, graphLayers, graphRelatedIds, type Graph, type GraphEdge } from "./graphModel";
import { GraphPanel, type GraphPanelProps } from "./GraphPanel";

const node = (id: string, kind = "paragraph", label = id) => ({ id, label, kind, verification: null, review_risk: false });
const edge = (source: string, target: string, extra: Partial<GraphEdge> = {}): GraphEdge => ({
  source,
  target,
  kind: "page_link",
  raw_text: null,
  src_block_id: null,
  src_page: null,
  src_line: null,
  ...extra,
});

function manyNodes(count: number): Graph {
  return { nodes: Array.from({ length: count }, (_, k) => node(`n${k}`)), edges: [edge("n0", "n1")] };
}

const pagesGraph: Graph = {
  nodes: [node("pages/a.md", "page", "Aye"), node("pages/b.md", "page", "Bee"), node("pages/c.md", "page", "Cee")],
  edges: [
    edge("pages/a.md", "pages/b.md", { src_block_id: "b-source01", raw_text: "[[b]]", src_page: "pages/a.md", src_line: 3 }),
    edge("pages/a.md", "pages/c.md"),
    edge("pages/c.md", "dead"),
  ],
};

function renderPanel(overrides: Partial<GraphPanelProps>) {
  const graph = overrides.filteredGraph ?? pagesGraph;
  const focus = overrides.graphFocusId ?? null;
  const props: GraphPanelProps = {
    filteredGraph: graph,
    graphMode: "global",
    graphQuery: "",
    graphKinds: graphEdgeKinds,
    graphLayers: graphLayers,
    graphFocusId: focus,
    graphRelatedIds: graphRelatedIds(graph, focus),
    graphZoom: 1,
    graphPan: { x: 0, y: 0 },
    selectedEdge: null,
    selectedPage: "pages/a.md",
    selectedBlockId: null,
    focusedBlock: null,
    onQueryChange: vi.fn(),
    onKindsChange: vi.fn(),
    onLayersChange: vi.fn(),
    onToggleKind: vi.fn(),
    onToggleLayer: vi.fn(),
    onLoadGraph: vi.fn(),
    onOpenNode: vi.fn(),
    onFocusNode: vi.fn(),
    onSelectEdge: vi.fn(),
    onZoomChange: vi.fn(),
    onPanChange: vi.fn(),
    onResetViewport: vi.fn(),
    onFocusCurrent: vi.fn(),
    ...overrides,
  };
  render(
    <I18nextProvider i18n={i18n}>
      <GraphPanel {...props} />
    </I18nextProvider>,
  );
  return props;
}

const summary = () => screen.getByTestId("wiki-graph-summary").textContent;
const notice = () => screen.queryByTestId("wiki-graph-compact-notice")?.textContent ?? null;

beforeEach(async () => {
  await i18n.changeLanguage("en");
});

afterEach(cleanup);

describe("the header and the notice", () => {
  it.each([
    {
      name: "a compact graph",
      props: { filteredGraph: manyNodes(161) },
      summary: "Global / 161 nodes / 1 refs / compact 90 nodes 180 refs",
      notice: "Rendering top connected nodes and refs. Hidden from canvas: 71 nodes / 0 refs.",
      drawn: 90,
    },
    {
      name: "a large graph that is not compact",
      props: { filteredGraph: manyNodes(150), graphMode: "page" as const },
      summary: "pages/a.md / 150 nodes / 1 refs",
      notice: "Rendering top connected nodes and refs. Hidden from canvas: 30 nodes / 0 refs.",
      drawn: 120,
    },
    {
      name: "a block neighbourhood without a selected block",
      props: { graphMode: "selected" as const },
      summary: "selected block / 3 nodes / 3 refs",
      notice: null,
      drawn: 3,
    },
    {
      name: "a page neighbourhood after the page went away",
      props: { graphMode: "page" as const, selectedPage: null },
      summary: "selected page / 3 nodes / 3 refs",
      notice: null,
      drawn: 3,
    },
  ])("$name", ({ props, summary: text, notice: hidden, drawn }) => {
    renderPanel(props);
    expect(summary()).toBe(text);
    expect(notice()).toBe(hidden);
    expect(screen.getAllByTestId("wiki-graph-node")).toHaveLength(drawn);
  });

  it.each([
    { name: "nothing loaded", graph: null, count: "Global / 0 nodes / 0 refs" },
    { name: "everything filtered away", graph: { nodes: [], edges: [] }, count: "Global / 0 nodes / 0 refs" },
  ])("says there is no data: $name", ({ graph, count }) => {
    renderPanel({ filteredGraph: graph });
    expect(screen.getByTestId("wiki-graph-no-data").textContent).toBe("No graph data indexed yet.");
    expect(screen.queryByTestId("wiki-graph-drawing")).toBeNull();
    expect(summary()).toBe(count);
  });
});

describe("the drawing and the edge list", () => {
  it("draws no line to a target that is not a node, yet lists its edge", () => {
    renderPanel({});
    expect(screen.getAllByTestId("wiki-graph-edge")).toHaveLength(2);
    expect(screen.getAllByTestId("wiki-graph-edge-row").map((row) => row.textContent)).toEqual([
      "pages/a.md-- page_link --pages/b.md[[b]]Focus",
      "pages/a.md-- page_link --pages/c.mdFocus",
      "pages/c.md-- page_link --deadFocus",
    ]);
  });

  it("selects a row's edge and focuses its source block; its buttons open or focus without selecting", () => {
    const props = renderPanel({});
    const [row] = screen.getAllByTestId("wiki-graph-edge-row");
    fireEvent.click(row);
    expect(props.onSelectEdge).toHaveBeenCalledWith(pagesGraph.edges[0]);
    expect(props.onFocusNode).toHaveBeenLastCalledWith("b-source01");
    fireEvent.click(within(row).getByText("pages/b.md"));
    expect(props.onOpenNode).toHaveBeenLastCalledWith("pages/b.md");
    fireEvent.click(within(row).getByText("Focus"));
    expect(props.onFocusNode).toHaveBeenLastCalledWith("pages/a.md");
    expect(props.onSelectEdge).toHaveBeenCalledTimes(1);
  });

  it("a focused source block that is no node: the hint, the best-connected nodes and its rows highlighted", () => {
    renderPanel({ graphFocusId: "b-source01" });
    expect(screen.getByText("Focus a node to inspect links.")).toBeTruthy();
    expect(screen.getAllByTestId("wiki-graph-best-node").map((b) => b.textContent)).toEqual(["Aye2", "Cee2", "Bee1"]);
    const rows = screen.getAllByTestId("wiki-graph-edge-row");
    expect(rows.map((row) => row.classList.contains("wiki-graph-edge-row-focused"))).toEqual([true, false, false]);
    // Nothing drawn is the focus or related to it: all faded.
    expect(screen.getAllByTestId("wiki-graph-node").map((n) => n.getAttribute("opacity"))).toEqual(["0.35", "0.35", "0.35"]);
  });

  it("a focused node: its details, its links outgoing first, related nodes larger", () => {
    const props = renderPanel({ graphFocusId: "pages/c.md" });
    const details = screen.getByTestId("wiki-graph-node-details");
    expect(within(details).getByText("1 inbound / 1 outbound")).toBeTruthy();
    expect(screen.getAllByTestId("wiki-graph-link").map((b) => b.textContent)).toEqual([
      "page_linkdead",
      "page_linkpages/a.md",
    ]);
    const radius = (id: string) => document.querySelector(`[data-node-id="${id}"] circle`)!.getAttribute("r");
    expect([radius("pages/c.md"), radius("pages/a.md"), radius("pages/b.md")]).toEqual(["14", "12", "10"]);
    fireEvent.doubleClick(screen.getAllByTestId("wiki-graph-link")[1]);
    expect(props.onOpenNode).toHaveBeenLastCalledWith("pages/a.md");
  });
});

describe("the controls", () => {
  it.each([
    { testId: "wiki-graph-zoom-in", handler: "onZoomChange", from: 2.1, to: 2.2 },
    { testId: "wiki-graph-zoom-out", handler: "onZoomChange", from: 0.6, to: 0.55 },
  ] as const)("$testId clamps", ({ testId, handler, from, to }) => {
    const props = renderPanel({});
    fireEvent.click(screen.getByTestId(testId));
    const update = vi.mocked(props[handler]).mock.calls[0][0] as (z: number) => number;
    expect(update(from)).toBeCloseTo(to, 12);
  });

  it("the wheel zooms the drawing", () => {
    const props = renderPanel({});
    fireEvent.wheel(screen.getByTestId("wiki-graph-drawing"), { deltaY: 100 });
    const update = vi.mocked(props.onZoomChange).mock.calls[0][0] as (z: number) => number;
    expect(update(0.6)).toBeCloseTo(0.55, 12);
  });

  it("the window follows zoom and pan", () => {
    renderPanel({ graphZoom: 2, graphPan: { x: 10, y: -20 } });
    expect(screen.getByTestId("wiki-graph-drawing").getAttribute("viewBox")).toBe("240 110 460 260");
    expect(screen.getByTestId("wiki-graph-zoom-reset").textContent).toBe("200%");
  });

  it("disables Page, Block and Focus current without a selection", () => {
    renderPanel({ selectedPage: null, selectedBlockId: null });
    const disabled = (id: string) => (screen.getByTestId(id) as HTMLButtonElement).disabled;
    expect(["wiki-graph-mode-page", "wiki-graph-mode-selected", "wiki-graph-focus-current"].map(disabled)).toEqual([
      true,
      true,
      true,
    ]);
    expect(disabled("wiki-graph-mode-global")).toBe(false);
  });
});
