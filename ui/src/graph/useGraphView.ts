// The graph view's state and operations. They live with the workspace, not
// with the panel, so that query, kinds, layers, focus and selection survive
// switching to another tab and back. The focus itself is workspace state:
// other panels (the read view, the health panel) set it, and the view follows.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { isBlockId } from "../dialect/anchors";
import { resolveGraphNodeTarget } from "../dialect/pageLinks";
import type { Block, WikiClient } from "../wikiClient";
import type { PageLifecycle } from "../workspace/usePageLifecycle";
import type { LiveState, WorkspaceSetters } from "../workspace/workspaceState";
import { graphEdgeKinds, graphLayers, toGraph, type Graph, type GraphEdge, type GraphLayer } from "./graphModel";

export type GraphMode = "global" | "page" | "selected";

const SELECTED_BLOCK_LIMIT = 120;
const PAGE_LIMIT = 160;
const REFERENCE_LIMIT = 160;
const DEPTH = 2;

/** Appends the value when absent, else removes it. */
export function toggled<T>(list: readonly T[], value: T): T[] {
  return list.includes(value) ? list.filter((item) => item !== value) : [...list, value];
}

/** The first edge from the block that carries the target (any edge without one). */
export function referenceEdge(graph: Graph, blockId: string, target: string): GraphEdge | null {
  return (
    graph.edges.find(
      (edge) =>
        edge.src_block_id === blockId &&
        (target === "" || edge.target === target || (edge.raw_text ?? "").includes(target)),
    ) ?? null
  );
}

export function useGraphView(client: WikiClient, live: LiveState, set: WorkspaceSetters, page: PageLifecycle) {
  const { t } = useTranslation();
  const [graph, setGraph] = useState<Graph | null>(null);
  const [graphMode, setGraphMode] = useState<GraphMode>("global");
  const [graphQuery, setGraphQuery] = useState("");
  const [graphKinds, setGraphKinds] = useState<string[]>([...graphEdgeKinds]);
  const [graphLayersShown, setGraphLayers] = useState<GraphLayer[]>([...graphLayers]);
  const [focusedBlock, setFocusedBlock] = useState<Block | null>(null);
  const [selectedEdge, setSelectedEdge] = useState<GraphEdge | null>(null);
  const loadedGraph = useRef<Graph | null>(null);
  loadedGraph.current = graph;
  // Only the load started last stores its answer.
  const lastLoad = useRef(0);
  const lastLoadError = useRef<string | null>(null);
  const lastOpen = useRef(0);

  // The focused block is read only for the Graph tab, which alone shows it.
  const focusId = live.current.graphFocusId;
  const shown = live.current.view === "graph";
  useEffect(() => {
    setFocusedBlock(null);
    if (!shown || focusId === null || !isBlockId(focusId)) return;
    let current = true;
    client.getBlock(focusId, false).then(
      (block) => current && setFocusedBlock(block),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [focusId, shown]);

  const startLoad = () => {
    const token = ++lastLoad.current;
    // A new load replaces the banner of the one before it, and nothing else.
    if (lastLoadError.current !== null && live.current.errorMessage === lastLoadError.current) {
      set.setErrorMessage(null);
    }
    lastLoadError.current = null;
    set.setView("graph");
    return token;
  };

  const loadFailed = (token: number, key: string, error: unknown) => {
    if (token !== lastLoad.current) return;
    const message = t(key, { error: String(error) });
    lastLoadError.current = message;
    set.setErrorMessage(message);
  };

  const openGraph = async (mode: GraphMode = "global") => {
    const token = startLoad();
    setGraphMode(mode);
    const { selectedBlockId, selectedPage, graphFocusId: focusBefore } = live.current;
    let request: ReturnType<WikiClient["graph"]>;
    let focus: string | null;
    let failure = "wiki.errors.loadGraphNeighbors";
    if (mode === "selected" && selectedBlockId !== null) {
      request = client.neighbors(selectedBlockId, DEPTH, SELECTED_BLOCK_LIMIT);
      focus = selectedBlockId;
    } else if (mode === "page" && selectedPage !== null) {
      request = client.neighbors(selectedPage, DEPTH, PAGE_LIMIT);
      focus = selectedPage;
    } else {
      request = client.graph();
      focus = selectedBlockId ?? selectedPage;
      failure = "wiki.errors.loadGraph";
    }
    try {
      const answer = toGraph(await request);
      if (token !== lastLoad.current) return;
      setGraph(answer);
      setSelectedEdge(null);
      // A focus the user chose while the load ran is kept.
      if (live.current.graphFocusId === focusBefore) set.setGraphFocusId(focus);
    } catch (error) {
      loadFailed(token, failure, error);
    }
  };

  const openGraphAtReference = async (blockId: string, target?: string | null) => {
    const token = startLoad();
    const wanted = target ?? "";
    setGraphMode("selected");
    setGraphQuery(wanted);
    set.setGraphFocusId(blockId);
    try {
      const answer = toGraph(await client.neighbors(blockId, DEPTH, REFERENCE_LIMIT));
      if (token !== lastLoad.current) return;
      setGraph(answer);
      setSelectedEdge(referenceEdge(answer, blockId, wanted));
    } catch (error) {
      loadFailed(token, "wiki.errors.loadGraphNeighbors", error);
    }
  };

  const openGraphNode = async (id: string) => {
    const open = ++lastOpen.current;
    set.setGraphFocusId(id);
    const cannotOpen = () => set.setErrorMessage(t("wiki.errors.openGraphNode", { id }));
    const target = resolveGraphNodeTarget(loadedGraph.current, live.current.pages, id);
    try {
      if (target.type === "page") await page.openPage(target.pageId);
      else if (target.type === "block") {
        const block = await client.getBlock(target.blockId, false);
        // A node opened meanwhile wins over this late answer.
        if (open !== lastOpen.current) return;
        await page.openBlock(String(block.page_id), String(block.id));
      } else cannotOpen();
    } catch {
      cannotOpen();
    }
  };

  const focusCurrentInGraph = () => {
    const { selectedBlockId, selectedPage } = live.current;
    const current = selectedBlockId ?? selectedPage;
    if (current === null) return;
    set.setGraphFocusId(current);
    setGraphQuery("");
  };

  return {
    graph,
    graphMode,
    graphQuery,
    graphKinds,
    graphLayers: graphLayersShown,
    focusedBlock,
    selectedEdge,
    setGraphQuery,
    setGraphKinds,
    setGraphLayers,
    setSelectedEdge,
    openGraph,
    openGraphAtReference,
    openGraphNode,
    focusCurrentInGraph,
    toggleGraphKind: (kind: string) => setGraphKinds((kinds) => toggled(kinds, kind)),
    toggleGraphLayer: (layer: GraphLayer) => setGraphLayers((layers) => toggled(layers, layer)),
    resetGraphViewport: () => {
      set.setGraphZoom(1);
      set.setGraphPan({ x: 0, y: 0 });
    },
  };
}

export type GraphView = ReturnType<typeof useGraphView>;
