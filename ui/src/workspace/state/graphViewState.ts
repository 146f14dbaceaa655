// The graph view: the loaded graph, its filters, the focus and the viewport.
// It lives with the workspace, not with the panel, so that it survives
// switching to another tab and back; other panels (the read view, the health
// panel) set the focus, and the view follows.
import { graphEdgeKinds, graphLayers, type Graph, type GraphEdge, type GraphLayer } from "../../graph/graphModel";
import type { GraphPan } from "../storage";
import { definePart } from "./part";

export type GraphMode = "global" | "page" | "selected";

export interface GraphViewState {
  graph: Graph | null;
  graphMode: GraphMode;
  graphQuery: string;
  graphKinds: string[];
  graphLayers: GraphLayer[];
  selectedEdge: GraphEdge | null;
  graphFocusId: string | null;
  graphZoom: number;
  graphPan: GraphPan;
}

export const graphViewState = definePart(
  "graph view",
  (): GraphViewState => ({
    graph: null,
    graphMode: "global",
    graphQuery: "",
    graphKinds: [...graphEdgeKinds],
    graphLayers: [...graphLayers],
    selectedEdge: null,
    graphFocusId: null,
    graphZoom: 1,
    graphPan: { x: 0, y: 0 },
  }),
);

export const useGraphViewStatePart = graphViewState.useStore;
export const useGraphViewState = graphViewState.useFields;
