// The graph view's operations. Their state is the workspace's graph-view
// part, so that query, kinds, layers, focus and selection survive switching
// to another tab and back; other panels (the read view, the health panel) set
// the focus, and the view follows.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { isBlockId } from "../dialect/anchors";
import { resolveGraphNodeTarget } from "../dialect/pageLinks";
import type { Block, WikiClient } from "../wikiClient";
import { useBannersPart } from "../workspace/state/bannersState";
import { useGraphViewStatePart, type GraphMode } from "../workspace/state/graphViewState";
import { useLayoutPart } from "../workspace/state/layoutState";
import { usePageSessionPart } from "../workspace/state/pageSession";
import { useWikiListingPart } from "../workspace/state/wikiListing";
import type { PageLifecycle } from "../workspace/usePageLifecycle";
import { toGraph, type Graph, type GraphEdge, type GraphLayer } from "./graphModel";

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

export function useGraphView(client: WikiClient, page: PageLifecycle) {
  const { t } = useTranslation();
  const graph = useGraphViewStatePart();
  const session = usePageSessionPart();
  const listing = useWikiListingPart();
  const banners = useBannersPart();
  const layout = useLayoutPart();
  // Only the load started last stores its answer.
  const lastLoad = useRef(0);
  const lastLoadError = useRef<string | null>(null);
  const lastOpen = useRef(0);

  const startLoad = () => {
    const token = ++lastLoad.current;
    // A new load replaces the banner of the one before it, and nothing else.
    if (lastLoadError.current !== null && banners.get().errorMessage === lastLoadError.current) {
      banners.setErrorMessage(null);
    }
    lastLoadError.current = null;
    layout.setView("graph");
    return token;
  };

  const loadFailed = (token: number, key: string, error: unknown) => {
    if (token !== lastLoad.current) return;
    const message = t(key, { error: String(error) });
    lastLoadError.current = message;
    banners.setErrorMessage(message);
  };

  const openGraph = async (mode: GraphMode = "global") => {
    const token = startLoad();
    graph.setGraphMode(mode);
    const { selectedBlockId, selectedPage } = session.get();
    const focusBefore = graph.get().graphFocusId;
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
      graph.setGraph(answer);
      graph.setSelectedEdge(null);
      // A focus the user chose while the load ran is kept.
      if (graph.get().graphFocusId === focusBefore) graph.setGraphFocusId(focus);
    } catch (error) {
      loadFailed(token, failure, error);
    }
  };

  const openGraphAtReference = async (blockId: string, target?: string | null) => {
    const token = startLoad();
    const wanted = target ?? "";
    graph.setGraphMode("selected");
    graph.setGraphQuery(wanted);
    graph.setGraphFocusId(blockId);
    try {
      const answer = toGraph(await client.neighbors(blockId, DEPTH, REFERENCE_LIMIT));
      if (token !== lastLoad.current) return;
      graph.setGraph(answer);
      graph.setSelectedEdge(referenceEdge(answer, blockId, wanted));
    } catch (error) {
      loadFailed(token, "wiki.errors.loadGraphNeighbors", error);
    }
  };

  const openGraphNode = async (id: string) => {
    const open = ++lastOpen.current;
    graph.setGraphFocusId(id);
    const cannotOpen = () => banners.setErrorMessage(t("wiki.errors.openGraphNode", { id }));
    const target = resolveGraphNodeTarget(graph.get().graph, listing.get().pages, id);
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
    const { selectedBlockId, selectedPage } = session.get();
    const current = selectedBlockId ?? selectedPage;
    if (current === null) return;
    graph.setGraphFocusId(current);
    graph.setGraphQuery("");
  };

  return {
    openGraph,
    openGraphAtReference,
    openGraphNode,
    focusCurrentInGraph,
    toggleGraphKind: (kind: string) => graph.setGraphKinds((kinds) => toggled(kinds, kind)),
    toggleGraphLayer: (layer: GraphLayer) => graph.setGraphLayers((layers) => toggled(layers, layer)),
    resetGraphViewport: () => {
      graph.setGraphZoom(1);
      graph.setGraphPan({ x: 0, y: 0 });
    },
  };
}

/** The focused block, read while the Graph tab, which alone shows it, is mounted. */
export function useFocusedBlock(client: WikiClient, focusId: string | null): Block | null {
  const [focusedBlock, setFocusedBlock] = useState<Block | null>(null);
  useEffect(() => {
    setFocusedBlock(null);
    if (focusId === null || !isBlockId(focusId)) return;
    let current = true;
    client.getBlock(focusId, false).then(
      (block) => current && setFocusedBlock(block),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [focusId]);
  return focusedBlock;
}

export type GraphView = ReturnType<typeof useGraphView>;
